#include <platform/proxy_for_url.h>

#include <platform/http_get.h>
#include <platform/run_program.h>

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

#include "text_values.h"

namespace vesk::platform {
namespace {

using Clock = std::chrono::steady_clock;

ProxyChoice failed(ProxyChoice::Failure failure) {
  ProxyChoice choice;
  choice.outcome = ProxyChoice::Outcome::Failed;
  choice.failure = failure;
  return choice;
}

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

struct Fetched {
  ProxyChoice::Failure failure = ProxyChoice::Failure::None;
  std::string script;
};

Fetched fetchFile(const std::string& path) {
  Fetched fetched;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    fetched.failure = ProxyChoice::Failure::NotFetched;
    return fetched;
  }
  std::string bytes(kProxyScriptLimit + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > kProxyScriptLimit) fetched.failure = ProxyChoice::Failure::TooLarge;
  fetched.script = std::move(bytes);
  return fetched;
}

Fetched fetchScript(const std::string& url, std::chrono::milliseconds timeLimit,
                    const std::function<bool()>& stop) {
  if (url.compare(0, 7, "file://") == 0) return fetchFile(url.substr(7));
  HttpRequest request;
  request.url = url;
  request.timeout = timeLimit;
  request.proxyMode = ProxyMode::None;
  request.bodyLimit = kProxyScriptLimit;
  request.stop = stop;
  HttpResponse response = httpGet(request);
  Fetched fetched;
  if (response.error == HttpError::Stopped) {
    fetched.failure = ProxyChoice::Failure::Stopped;
  } else if (response.error == HttpError::TimedOut) {
    fetched.failure = ProxyChoice::Failure::TimedOut;
  } else if (response.error == HttpError::TooLarge) {
    fetched.failure = ProxyChoice::Failure::TooLarge;
  } else if (!response.ok() || response.status != 200) {
    fetched.failure = ProxyChoice::Failure::NotFetched;
  }
  fetched.script = std::move(response.body);
  return fetched;
}

/// The domain of this host: the part of its canonical name after the first label.
std::string hostDomain() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  std::string canonical = name;
  if (::getaddrinfo(name, nullptr, &hints, &raw) == 0) {
    if (raw->ai_canonname) canonical = raw->ai_canonname;
    ::freeaddrinfo(raw);
  }
  const std::size_t dot = canonical.find('.');
  return dot == std::string::npos ? std::string() : canonical.substr(dot + 1);
}

}  // namespace

ProxyChoice proxyChoiceFromAnswer(std::string_view answer) {
  ProxyChoice choice = failed(ProxyChoice::Failure::EvaluationFailed);
  std::size_t start = 0;
  while (start < answer.size()) {
    std::size_t end = answer.find(';', start);
    if (end == std::string_view::npos) end = answer.size();
    const std::string_view entry = trimmed(answer.substr(start, end - start));
    start = end + 1;
    const std::size_t blank = entry.find_first_of(" \t");
    const std::string kind = upper(entry.substr(0, blank));
    const std::string_view where =
        blank == std::string_view::npos ? std::string_view() : trimmed(entry.substr(blank));
    if (kind == "DIRECT") {
      choice.outcome = choice.proxies.empty() ? ProxyChoice::Outcome::Direct : ProxyChoice::Outcome::Proxy;
      choice.failure = ProxyChoice::Failure::None;
      return choice;
    }
    if ((kind == "PROXY" || kind == "HTTP") && !where.empty()) choice.proxies.emplace_back(where);
  }
  if (!choice.proxies.empty()) {
    choice.outcome = ProxyChoice::Outcome::Proxy;
    choice.failure = ProxyChoice::Failure::None;
  }
  return choice;
}

std::vector<std::string> proxyScriptCandidates(std::string_view domain) {
  std::vector<std::string> candidates;
  std::string_view rest = trimmed(domain);
  while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  // Stop at two labels: a script from wpad.<top-level domain> would come from a stranger.
  while (std::count(rest.begin(), rest.end(), '.') >= 1) {
    candidates.push_back("http://wpad." + std::string(rest) + "/wpad.dat");
    rest.remove_prefix(rest.find('.') + 1);
  }
  candidates.push_back("http://wpad/wpad.dat");
  return candidates;
}

ProxyChoice evaluateProxyScript(const std::string& script, const std::string& url,
                                std::chrono::milliseconds timeLimit, const std::function<bool()>& stop) {
  if (script.size() > kProxyScriptLimit) return failed(ProxyChoice::Failure::TooLarge);
  ProgramRun run;
  run.arguments = {"pactester", "-p", "-", "-u", url};
  run.input = script;
  run.timeLimit = timeLimit;
  run.outputLimit = 64 * 1024;
  run.stop = stop;
  const ProgramResult result = runProgram(run);
  if (result.outcome == ProgramOutcome::Stopped) return failed(ProxyChoice::Failure::Stopped);
  if (result.outcome == ProgramOutcome::TimedOut) return failed(ProxyChoice::Failure::TimedOut);
  // A failed evaluation writes no answer; a host that ignores SIGCHLD loses only the status.
  if (!result.endedWithoutFailure()) return failed(ProxyChoice::Failure::EvaluationFailed);
  return proxyChoiceFromAnswer(trimmed(result.output));
}

ProxyChoice proxyForUrl(const std::string& url, const ProxyConfig& config,
                        std::chrono::milliseconds timeLimit, const std::function<bool()>& stop) {
  const Clock::time_point deadline = Clock::now() + timeLimit;
  std::vector<std::string> places;
  if (!config.scriptUrl.empty()) {
    places.push_back(config.scriptUrl);
  } else if (config.autoDetect) {
    places = proxyScriptCandidates(hostDomain());
  } else {
    return failed(ProxyChoice::Failure::NoScript);
  }
  ProxyChoice::Failure lastFailure = ProxyChoice::Failure::NotFetched;
  for (const std::string& place : places) {
    if (leftUntil(deadline).count() == 0) return failed(ProxyChoice::Failure::TimedOut);
    if (stop && stop()) return failed(ProxyChoice::Failure::Stopped);
    Fetched fetched = fetchScript(place, leftUntil(deadline), stop);
    if (fetched.failure == ProxyChoice::Failure::Stopped) return failed(fetched.failure);
    if (fetched.failure != ProxyChoice::Failure::None) {
      lastFailure = fetched.failure;
      continue;
    }
    if (leftUntil(deadline).count() == 0) return failed(ProxyChoice::Failure::TimedOut);
    return evaluateProxyScript(fetched.script, url, leftUntil(deadline), stop);
  }
  return failed(lastFailure);
}

}  // namespace vesk::platform
