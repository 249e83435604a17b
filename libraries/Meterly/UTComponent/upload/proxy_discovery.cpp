#include "proxy_discovery.h"

#include <platform/settings.h>

#include "proxy_dialog_texts.h"
#include "utf_text.h"

namespace meterly {

namespace {

bool hasPort(const std::string& proxy) { return proxy.find(':') != std::string::npos; }

}  // namespace

std::optional<std::string> ChooseUploadProxy(const vesk::platform::ProxyConfig& config,
                                             const vesk::platform::ProxyChoice* scriptChoice) {
  using Outcome = vesk::platform::ProxyChoice::Outcome;
  if (scriptChoice && scriptChoice->outcome == Outcome::Proxy && !scriptChoice->proxies.empty() &&
      hasPort(scriptChoice->proxies.front()))
    return scriptChoice->proxies.front();
  if (config.enabled && hasPort(config.server)) return config.server;
  return std::nullopt;
}

std::optional<std::string> DiscoverProxy() {
  const vesk::platform::ProxyConfig config = vesk::platform::readProxyConfig();
  if (config.autoDetect || !config.scriptUrl.empty()) {
    const std::string probe = vesk::platform::setting(vesk::platform::Setting::METERLY_PROXY_PROBE_URL);
    const vesk::platform::ProxyChoice choice = vesk::platform::proxyForUrl(probe, config);
    return ChooseUploadProxy(config, &choice);
  }
  return ChooseUploadProxy(config, nullptr);
}

std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string& proxy,
                                                                    std::string_view locale,
                                                                    const ProxyPromptHooks& hooks,
                                                                    const std::filesystem::path& program,
                                                                    std::chrono::milliseconds timeLimit) {
  const ProxyDialogTexts& texts = proxyDialogTexts(locale.empty() ? std::string_view("Eng") : locale);
  vesk::platform::CredentialPrompt prompt;
  prompt.program = program;
  prompt.texts.caption = utf16ToUtf8(proxyDialogCaption(texts, utf8ToUtf16(proxy)));
  prompt.texts.message = proxy;
  prompt.texts.userLabel = utf16ToUtf8(texts.userName);
  prompt.texts.passwordLabel = utf16ToUtf8(texts.password);
  prompt.texts.ok = utf16ToUtf8(texts.ok);
  prompt.texts.cancel = utf16ToUtf8(texts.cancel);
  prompt.timeLimit = timeLimit;
  prompt.stop = hooks.shuttingDown;
  prompt.poll = std::chrono::milliseconds(100);

  if (hooks.hostCallback) hooks.hostCallback(true);
  vesk::platform::CredentialPromptAnswer answer = vesk::platform::askForCredentials(prompt);
  if (hooks.hostCallback) hooks.hostCallback(false);

  using Outcome = vesk::platform::CredentialPromptOutcome;
  auto log = [&](int level, const std::string& text) {
    if (hooks.log) hooks.log(level, text);
  };
  switch (answer.outcome) {
    case Outcome::TimedOut:
      log(5, "Timeout! User didn't input anything, close the dialog!");
      break;
    case Outcome::Stopped:
      log(5, "Product Shutdown!");
      break;
    case Outcome::NoDisplay:
      log(3, "No display to ask for the proxy credentials on");
      break;
    case Outcome::NotStarted:
      log(1, "The credential prompt could not be started");
      break;
    default:
      break;
  }
  if (answer.outcome != Outcome::Entered || answer.credentials.user.empty() ||
      answer.credentials.password.empty())
    return std::nullopt;
  return answer.credentials;
}

}  // namespace meterly
