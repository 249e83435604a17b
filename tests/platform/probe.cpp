// A second process for the platform tests.
//
//   platform_probe lock machine|user NAME try|hold
//       try:  prints the result of one try-acquire
//       hold: acquires (waiting), prints "held", holds until stdin closes
//   platform_probe replace PATH SIZE-A SIZE-B
//       replaces PATH with SIZE-A bytes of 'a', then SIZE-B bytes of 'b', ...
//       forever, and prints "writing" once the first replacement is done
#include <platform/atomic_file.h>
#include <platform/named_lock.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace vesk::platform;

namespace {

const char* text(LockResult result) {
  switch (result) {
    case LockResult::Acquired:
      return "Acquired";
    case LockResult::Busy:
      return "Busy";
    case LockResult::TimedOut:
      return "TimedOut";
    case LockResult::Cancelled:
      return "Cancelled";
    case LockResult::Failed:
      return "Failed";
  }
  return "?";
}

int lock(const std::string& scopeText, const std::string& name, const std::string& mode) {
  const LockScope scope = scopeText == "machine" ? LockScope::Machine : LockScope::User;
  NamedLock lock(name, scope);
  if (mode == "try") {
    std::printf("%s\n", text(lock.tryAcquire()));
    return 0;
  }
  const LockResult result = lock.acquire();
  std::printf("%s\n", result == LockResult::Acquired ? "held" : text(result));
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

int replace(const std::string& path, std::size_t sizeA, std::size_t sizeB) {
  const std::string a(sizeA, 'a'), b(sizeB, 'b');
  for (unsigned long round = 0;; ++round) {
    if (!replaceFile(path, round % 2 ? b : a, 0644)) return 1;
    if (round == 0) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "lock" && argc == 5) return lock(argv[2], argv[3], argv[4]);
  if (command == "replace" && argc == 5)
    return replace(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
  std::fprintf(stderr, "usage: platform_probe lock|replace ...\n");
  return 2;
}
