#include <platform/proxy_for_url.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using Outcome = ProxyChoice::Outcome;
using Failure = ProxyChoice::Failure;

std::string answering(const std::string& answer) {
  return "function FindProxyForURL(url, host) { return \"" + answer + "\"; }";
}

TEST(ProxyScriptAnswer, FirstProxiesBeforeDirect) {
  struct Case {
    const char* answer;
    Outcome outcome;
    std::vector<std::string> proxies;
  } cases[] = {
      {"PROXY a:1; DIRECT", Outcome::Proxy, {"a:1"}},
      {"PROXY a:1; PROXY b:2", Outcome::Proxy, {"a:1", "b:2"}},
      {"DIRECT", Outcome::Direct, {}},
      {"direct; PROXY a:1", Outcome::Direct, {}},
      {"SOCKS s:1080; proxy  a:1 ;DIRECT", Outcome::Proxy, {"a:1"}},
      {"SOCKS s:1080", Outcome::Failed, {}},
      {"PROXY", Outcome::Failed, {}},
      {"", Outcome::Failed, {}},
  };
  for (const Case& c : cases) {
    const ProxyChoice choice = proxyChoiceFromAnswer(c.answer);
    EXPECT_EQ(choice.outcome, c.outcome) << c.answer;
    EXPECT_EQ(choice.proxies, c.proxies) << c.answer;
  }
}

TEST(ProxyScriptCandidates, FromTheDomainUpToTwoLabelsThenTheBareName) {
  EXPECT_EQ(proxyScriptCandidates("dept.example.com."),
            (std::vector<std::string>{"http://wpad.dept.example.com/wpad.dat",
                                      "http://wpad.example.com/wpad.dat", "http://wpad/wpad.dat"}));
  EXPECT_EQ(proxyScriptCandidates("com"), std::vector<std::string>{"http://wpad/wpad.dat"});
  EXPECT_EQ(proxyScriptCandidates(""), std::vector<std::string>{"http://wpad/wpad.dat"});
}

TEST(ProxyScript, EvaluatesTheScriptForTheUrl) {
  const std::string script =
      "function FindProxyForURL(url, host) {"
      "  if (dnsDomainIs(host, \".corp\")) return \"DIRECT\";"
      "  return \"PROXY proxy.corp:3128; DIRECT\"; }";
  const ProxyChoice outside = evaluateProxyScript(script, "http://www.example.com/");
  EXPECT_EQ(outside.outcome, Outcome::Proxy);
  EXPECT_EQ(outside.proxies, std::vector<std::string>{"proxy.corp:3128"});
  EXPECT_EQ(evaluateProxyScript(script, "http://intranet.corp/").outcome, Outcome::Direct);
}

TEST(ProxyScript, MalformedLoopingOrOversizedScriptsFail) {
  EXPECT_EQ(evaluateProxyScript("function FindProxyForURL(url, host) { retur", "http://a/").failure,
            Failure::EvaluationFailed);
  EXPECT_EQ(evaluateProxyScript("function Other() { return \"DIRECT\"; }", "http://a/").failure,
            Failure::EvaluationFailed);
  EXPECT_EQ(evaluateProxyScript("function FindProxyForURL(u, h) { throw 1; }", "http://a/").failure,
            Failure::EvaluationFailed);
  EXPECT_EQ(evaluateProxyScript("function FindProxyForURL(u, h) { for (;;) {} }", "http://a/", 500ms).failure,
            Failure::TimedOut);
  EXPECT_EQ(
      evaluateProxyScript(std::string(kProxyScriptLimit + 1, ' ') + answering("DIRECT"), "http://a/").failure,
      Failure::TooLarge);
}

TEST(ProxyScript, TwoThreadsEvaluateAtOnce) {
  // The first script never ends; the second must be answered while the first still runs.
  auto looping = std::async(std::launch::async, [] {
    return evaluateProxyScript("function FindProxyForURL(u, h) { for (;;) {} }", "http://a/", 3s);
  });
  auto quick = std::async(std::launch::async,
                          [] { return evaluateProxyScript(answering("PROXY second:2"), "http://b/", 60s); });
  const ProxyChoice second = quick.get();
  EXPECT_EQ(second.proxies, std::vector<std::string>{"second:2"});
  EXPECT_EQ(looping.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(looping.get().failure, Failure::TimedOut);
}

class ScriptFile : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string url() const { return "file://" + path_.string(); }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("vesk-proxy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pac");
};

TEST_F(ScriptFile, ConfiguredScriptAnswersAndMissingOrOversizedScriptsFail) {
  ProxyConfig config;
  config.scriptUrl = url();
  write(answering("PROXY from.file:8080"));
  EXPECT_EQ(proxyForUrl("http://x/", config).proxies, std::vector<std::string>{"from.file:8080"});
  write(std::string(kProxyScriptLimit + 10, ' '));
  EXPECT_EQ(proxyForUrl("http://x/", config).failure, Failure::TooLarge);
  std::filesystem::remove(path_);
  EXPECT_EQ(proxyForUrl("http://x/", config).failure, Failure::NotFetched);
  EXPECT_EQ(proxyForUrl("http://x/", ProxyConfig{}).failure, Failure::NoScript);
}

}  // namespace
}  // namespace vesk::platform
