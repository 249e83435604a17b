// CleanUp while an upload waits on a server that never answers, and what the
// waiting costs. Inside the test bench's isolation:
//   tests/support/isolate build/release/bin/meterly_upload_cleanup_bench [ROUNDS]
// Prints, per round, the processor share while waiting and CleanUp's duration.
#include <Meterly/Meterly.h>
#include <testbench/testbench.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "helpers.h"

using namespace vesk::testbench;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::puts("Usage: meterly_upload_cleanup_bench [ROUNDS]\nRun inside tests/support/isolate.");
    return 0;
  }
  // Text that is no number gives 0 from atoi, which the floor raises to 1, so the vectors summed
  // up at the end hold at least one value.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  Response silent;
  silent.silent = true;
  server->route("*", "/*", silent);
  // The port is known only once the server runs, so the address is put together here and written
  // into each round's configuration.
  const std::string host = "https://usage.vesk.test:" + std::to_string(server->port()) + "/LARKReceiver";

  std::vector<double> cleanups;
  std::vector<double> shares;
  for (int round = 1; round <= rounds; ++round) {
    // The user folder goes before the library starts, so a round doesn't begin with files the
    // round before left there.
    std::filesystem::remove_all(meterly_test::UserFolder());
    meterly_test::WriteConfig(
        meterly_test::CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
        {{"ReceivingHost", host}, {"CommunicationCheckTime", "0"}, {"CommunicationTimeOut", "0"}});
    if (CUTFacade::InitUTComponent() != UT_INITIALIZED) return 1;
    CUTProductInfo* product = CUTProductInfo::Create();
    product->SetProductLineId({u"PL", -1});
    product->SetReleaseId({u"R1", -1});
    CUTFacade::InitProductInfo(product, nullptr);
    product->Dispose();
    CUTFacade::LogUsageData();
    // One server outlives the rounds, so the count asked for is the running total: round 3 asks
    // for 3 requests, one from each round so far.
    if (!server->waitForRequests(static_cast<std::size_t>(round), Milliseconds(20000))) {
      std::puts("no upload reached the server");
      return 1;
    }
    // std::clock counts the processor time of the whole process, so work on the library's threads
    // shows up while this thread sleeps. With 0.002 s used over 2 s of wall time, the share is
    // 0.1%.
    const std::clock_t cpuStart = std::clock();
    const Clock::time_point wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // The wait is measured, because a sleep may last longer than the two seconds asked for.
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const Clock::time_point cleanupStart = Clock::now();
    CUTFacade::CleanUp();
    const double cleanup = std::chrono::duration<double, std::milli>(Clock::now() - cleanupStart).count();
    std::printf("round %d: waiting on the silent server %.3f%% of a core; CleanUp %.1f ms\n", round,
                100.0 * cpu / wall, cleanup);
    cleanups.push_back(cleanup);
    shares.push_back(100.0 * cpu / wall);
  }
  // Sorting puts the median in the middle and the maximum at the back. With the default 10 rounds,
  // index 5 is the sixth smallest, the upper of the two middle values.
  std::sort(cleanups.begin(), cleanups.end());
  std::sort(shares.begin(), shares.end());
  std::printf("CleanUp: median %.1f ms, max %.1f ms; waiting: median %.3f%%, max %.3f%% of a core\n",
              cleanups[cleanups.size() / 2], cleanups.back(), shares[shares.size() / 2], shares.back());
  return 0;
}
