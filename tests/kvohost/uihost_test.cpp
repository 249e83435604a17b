// The UI host program as a client sees it: a separate process serving a
// named pipe, answered with real keys on its display.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace tb = vesk::testbench;

class UiHost : public ::testing::Test {
 protected:
  void SetUp() override { startHost({}); }

  void startHost(const std::map<std::string, std::string>& environment) {
    tb::ChildProcess::Options options;
    options.pipeStdout = true;
    options.environment = environment;
    // The sanitizer builds: the host keeps library memory (desktop bus, fonts,
    // the sign-in's web engine) until it ends; only that is not a leak of ours.
    options.environment["LSAN_OPTIONS"] = "suppressions=" KVOHOST_LSAN_SUPPRESSIONS;
    options.environment["QT_XCB_GL_INTEGRATION"] = "none";  // as in the dialog tests
    host = std::make_unique<tb::ChildProcess>(std::vector<std::string>{VESK_UIHOST, "uihost-test"}, options);
    const auto ready = host->readLine(tb::Milliseconds(15000));
    ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0);
  }

  struct Reply {
    int exitCode = -1;
    std::map<std::string, std::string> attributes;
    std::string err;
  };
  static Reply parse(const tb::ProgramResult& result) {
    Reply reply{result.exitCode, {}, result.err};
    std::size_t from = 0;
    while (from < result.out.size()) {
      const std::size_t end = result.out.find('\n', from);
      const std::string line = result.out.substr(from, end - from);
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) reply.attributes[line.substr(0, equals)] = line.substr(equals + 1);
      from = end == std::string::npos ? result.out.size() : end + 1;
    }
    return reply;
  }
  static Reply request(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {VESK_REQUEST, "uihost-test"});
    return parse(tb::runProgram(arguments, tb::Milliseconds(20000)));
  }
  /// Starts a request beside the test; its output goes to `file`.
  static std::unique_ptr<tb::ChildProcess> start(std::vector<std::string> arguments,
                                                 const std::string& file) {
    arguments.insert(arguments.begin(), {VESK_REQUEST, "uihost-test"});
    tb::ChildProcess::Options options;
    options.stdoutFile = file;
    return std::make_unique<tb::ChildProcess>(arguments, options);
  }
  /// The id of the visible window titled `title`, waiting for it; empty when none shows.
  static std::string findWindow(const std::string& title) {
    std::string id;
    // A search fails outright when a window goes while it looks: search again.
    tb::waitUntil(
        [&] {
          const tb::ProgramResult found =
              tb::runProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"},
                             tb::Milliseconds(15000));
          if (found.exitCode == 0) id = found.out.substr(0, found.out.find('\n'));
          return !id.empty();
        },
        tb::Milliseconds(15000));
    return id;
  }
  /// Waits for a window titled `title` and presses `key` in it.
  static void pressIn(const std::string& title, const std::string& key) {
    const std::string id = findWindow(title);
    ASSERT_FALSE(id.empty()) << "no window " << title;
    tb::runProgram({"xdotool", "windowactivate", "--sync", id}, tb::Milliseconds(5000));
    const tb::ProgramResult pressed = tb::runProgram({"xdotool", "key", "--clearmodifiers", key});
    ASSERT_EQ(pressed.exitCode, 0) << pressed.err;
  }

  tb::DisplayServer display;
  std::unique_ptr<tb::ChildProcess> host;
};

TEST_F(UiHost, RelayWaitsForItsTargetWhileOthersAreServed) {
  const std::string out = (tb::TestHome::tmpDir() / "relay.out").string();
  auto relay = start({"vesk.TestInternal", "target=kvo.MessageBox", "title=Relayed", "caption=Relay"}, out);
  ASSERT_FALSE(findWindow("Relay").empty());
  Reply meanwhile = request({"vesk.Nothing"});
  EXPECT_EQ(meanwhile.exitCode, 1);
  EXPECT_EQ(meanwhile.attributes["RSCD"], "1");
  pressIn("Relay", "Return");
  ASSERT_EQ(relay->wait(tb::Milliseconds(15000)), 0);
  const Reply relayed = parse({0, 0, false, tb::readFile(out), {}});
  EXPECT_EQ(relayed.attributes.at("RSCD"), "0");
  EXPECT_EQ(relayed.attributes.at("selected_button"), "1");
  EXPECT_EQ(relayed.attributes.at("button_index"), "0");

  Reply itself = request({"vesk.TestInternal", "target=vesk.TestInternal"});
  EXPECT_EQ(itself.exitCode, 1);
  EXPECT_EQ(itself.attributes["RSCD"], "5");
}

TEST_F(UiHost, RelaysAreAnsweredInTheOrderTheirTargetsAnswer) {
  const std::string firstOut = (tb::TestHome::tmpDir() / "first.out").string();
  const std::string secondOut = (tb::TestHome::tmpDir() / "second.out").string();
  auto first =
      start({"vesk.TestInternal", "target=kvo.MessageBox", "title=First", "caption=First"}, firstOut);
  ASSERT_FALSE(findWindow("First").empty());
  auto second =
      start({"vesk.TestInternal", "target=kvo.MessageBox", "title=Second", "caption=Second"}, secondOut);
  ASSERT_FALSE(findWindow("Second").empty());
  // The first box is answered while the second stays open: its relay answers at once.
  pressIn("First", "Return");
  EXPECT_EQ(first->wait(tb::Milliseconds(10000)), 0) << "the first relay waited for the second";
  EXPECT_TRUE(second->running());
  pressIn("Second", "Escape");
  ASSERT_EQ(second->wait(tb::Milliseconds(10000)), 0);
  EXPECT_EQ(parse({0, 0, false, tb::readFile(firstOut), {}}).attributes["selected_button"], "1");
  EXPECT_EQ(parse({0, 0, false, tb::readFile(secondOut), {}}).attributes["selected_button"], "2");
}

/// An X property of the root window as window ids, in the order listed.
std::vector<unsigned long> rootWindows(const std::string& property) {
  const tb::ProgramResult listed = tb::runProgram({"xprop", "-root", property}, tb::Milliseconds(5000));
  std::vector<unsigned long> ids;
  const std::size_t hash = listed.out.find('#');
  if (hash == std::string::npos) return ids;
  std::stringstream text(listed.out.substr(hash + 1));
  for (std::string id; std::getline(text, id, ',');) ids.push_back(std::stoul(id, nullptr, 16));
  return ids;
}

TEST_F(UiHost, ARelayedFormComesInFrontOfTheClientThatSentTheRelay) {
  // The relay reaches the message box through an in-process session; the
  // form still acts for the client whose request was relayed.
  tb::ChildProcess::Options options;
  options.pipeStdout = true;
  tb::ChildProcess client({KVOHOST_WINDOW_CLIENT, "uihost-test", "vesk.TestInternal", "target=kvo.MessageBox",
                           "title=Relayed in front of my client", "caption=Relayed"},
                          options);
  const std::string ready = client.readLine(tb::Milliseconds(30000)).value_or("ended");
  ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
  const std::string clientWindow = ready.substr(6);
  const auto active = [] {
    const std::vector<unsigned long> ids = rootWindows("_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0ul : ids.front();
  };
  tb::runProgram({"xdotool", "windowactivate", "--sync", clientWindow}, tb::Milliseconds(5000));
  ASSERT_TRUE(
      tb::waitUntil([&] { return std::to_string(active()) == clientWindow; }, tb::Milliseconds(5000)));
  tb::runProgram({"xdotool", "mousemove", "--window", clientWindow, "100", "100", "click", "1"});

  const std::string found = findWindow("Relayed");
  ASSERT_FALSE(found.empty()) << "no relayed form";
  const unsigned long form = std::stoul(found);
  EXPECT_TRUE(tb::waitUntil([&] { return active() == form; }, tb::Milliseconds(5000)))
      << "the client's window kept the focus";
  // The user goes back to the client: the form stays above it.
  tb::runProgram({"xdotool", "mousemove", "--window", clientWindow, "10", "10", "click", "1"});
  tb::waitUntil([&] { return std::to_string(active()) == clientWindow; }, tb::Milliseconds(5000));
  const std::vector<unsigned long> order = rootWindows("_NET_CLIENT_LIST_STACKING");  // bottom first
  const auto position = [&](unsigned long id) {
    return std::find(order.begin(), order.end(), id) - order.begin();
  };
  EXPECT_GT(position(form), position(std::stoul(clientWindow))) << "the form went behind its client";

  pressIn("Relayed", "Return");
  ASSERT_TRUE(tb::waitUntil([&] { return !client.running(); }, tb::Milliseconds(15000)));
  EXPECT_EQ(client.readLine(tb::Milliseconds(5000)).value_or("none"), "selected_button=1");
}

TEST_F(UiHost, OutlivesItsLastDialogAndEndsCleanlyOnSigterm) {
  const std::string out = (tb::TestHome::tmpDir() / "box.out").string();
  auto box = start({"kvo.MessageBox", "title=Last one", "caption=Last"}, out);
  pressIn("Last", "Escape");
  ASSERT_EQ(box->wait(tb::Milliseconds(15000)), 0);
  EXPECT_EQ(parse({0, 0, false, tb::readFile(out), {}}).attributes.at("selected_button"), "2");

  EXPECT_EQ(request({"kvo.Missing"}).attributes["RSCD"], "3");  // still serving

  const std::string waiting = (tb::TestHome::tmpDir() / "waiting.out").string();
  auto pending = start({"kvo.MessageBox", "title=Open when the host ends", "caption=Pending"}, waiting);
  ASSERT_FALSE(findWindow("Pending").empty());
  host->stop(tb::Milliseconds(10000));  // SIGTERM first
  EXPECT_EQ(host->wait(tb::Milliseconds(100)), 0);
  EXPECT_EQ(pending->wait(tb::Milliseconds(10000)), 3);  // no reply: the host ended
  EXPECT_EQ(request({"kvo.Missing"}).exitCode, 3);
}

TEST_F(UiHost, SignInAnswersTheIdentityOrWhyThereIsNone) {
  // Without a configured account service the sign-in fails at once, and says why.
  Reply unconfigured = request({"kvo.SorrelSignOnDialog", "product_id=QM", "serial_no=1234"});
  EXPECT_EQ(unconfigured.exitCode, 0);
  EXPECT_EQ(unconfigured.attributes["ordu_user_id"], "");
  EXPECT_NE(unconfigured.attributes["q7_status_code"], "0");
  EXPECT_FALSE(unconfigured.attributes.count("selected_button"));

  // Against the stand-in service, a user who closes the window: empty identity and 9.
  const tb::ServerCertificate certificate = tb::CertificateAuthority::run().issue({"accounts.vesk.test"});
  const std::string record = (tb::TestHome::tmpDir() / "account-service.jsonl").string();
  tb::ChildProcess::Options serviceOptions;
  serviceOptions.pipeStdout = true;
  tb::ChildProcess service(
      {"/usr/bin/python3", VESK_ACCOUNT_SERVICE, "--cert", certificate.certificate.string(), "--key",
       certificate.key.string(), "--consumer-key", "kvo-key", "--consumer-secret", "kvo-secret", "--record",
       record},
      serviceOptions);
  const auto listening = service.readLine(tb::Milliseconds(15000));
  ASSERT_TRUE(listening && listening->rfind("listening ", 0) == 0);
  host->stop();
  startHost({{"VESK_ACCOUNT_SERVICE_URL", "https://accounts.vesk.test:" + listening->substr(10)},
             {"VESK_CONSUMER_KEY", "kvo-key"},
             {"VESK_CONSUMER_SECRET", ""},
             {"VESK_FALLBACK_SECRET", "kvo-secret"}});
  const std::string out = (tb::TestHome::tmpDir() / "signin.out").string();
  auto signIn = start({"kvo.SorrelSignOnDialog", "product_id=QM", "serial_no=1234", "locale=de_DE"}, out);
  // The window carries the German title; while it is open, others are served.
  ASSERT_FALSE(findWindow("Tarnwick-Konto").empty());
  EXPECT_EQ(request({"kvo.Missing"}).attributes["RSCD"], "3");
  display.screenshot(std::filesystem::path(SCREENSHOT_DIR) / "sign-in-de.png");
  pressIn("Tarnwick-Konto", "Escape");
  ASSERT_EQ(signIn->wait(tb::Milliseconds(20000)), 0);
  const Reply cancelled = parse({0, 0, false, tb::readFile(out), {}});
  EXPECT_EQ(cancelled.attributes.at("ordu_user_id"), "");
  EXPECT_EQ(cancelled.attributes.at("q7_status_code"), "9");

  // A user who allows access, by keyboard: the identity and 0.
  const auto served = [&](const std::string& step) {
    const std::string text = tb::readFile(record), mark = "\"step\": \"" + step + "\"";
    std::size_t count = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
    return count;
  };
  const std::size_t pagesBefore = served("authorize");
  const std::string allowedOut = (tb::TestHome::tmpDir() / "signin-allowed.out").string();
  auto allowed = start({"kvo.SorrelSignOnDialog", "product_id=QM", "serial_no=1234"}, allowedOut);
  ASSERT_TRUE(tb::waitUntil([&] { return served("authorize") > pagesBefore; }, tb::Milliseconds(20000)));
  // The page takes keys once it is laid out; its first link, the one Tab
  // reaches first, is "Allow".
  for (int attempt = 0; attempt < 20 && served("allow") == 0 && allowed->running(); ++attempt) {
    pressIn("Tarnwick Account", "Tab");
    tb::runProgram({"xdotool", "key", "--clearmodifiers", "Return"});
    tb::waitUntil([&] { return served("allow") > 0; }, tb::Milliseconds(1000));
  }
  ASSERT_EQ(allowed->wait(tb::Milliseconds(20000)), 0);
  const Reply signedIn = parse({0, 0, false, tb::readFile(allowedOut), {}});
  EXPECT_EQ(signedIn.attributes.at("ordu_user_id"), "0f6a1d2e-3b4c-4d5e-8f90-a1b2c3d4e5f6");
  EXPECT_EQ(signedIn.attributes.at("q7_status_code"), "0");
}

}  // namespace
