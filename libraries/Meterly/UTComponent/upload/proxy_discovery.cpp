#include "proxy_discovery.h"

#include <platform/settings.h>

#include "UTUtf8.h"
#include "proxy_dialog.h"

namespace meterly {

namespace {

bool hasPort(const std::string& proxy) { return proxy.find(':') != std::string::npos; }

}  // namespace

std::optional<UploadProxy> ChooseUploadProxy(const vesk::platform::ProxyConfig& config,
                                             const vesk::platform::ProxyChoice* scriptChoice) {
  using Outcome = vesk::platform::ProxyChoice::Outcome;
  if (scriptChoice && scriptChoice->outcome == Outcome::Proxy && !scriptChoice->proxies.empty() &&
      hasPort(scriptChoice->proxies.front()))
    return UploadProxy{scriptChoice->proxies.front(), {}};
  if (config.enabled && hasPort(config.server)) return UploadProxy{config.server, config.credentials};
  return std::nullopt;
}

std::optional<UploadProxy> DiscoverProxy(const std::function<bool()>& stop) {
  const vesk::platform::ProxyConfig config = vesk::platform::readProxyConfig();
  if (config.autoDetect || !config.scriptUrl.empty()) {
    const std::string probe = vesk::platform::setting(vesk::platform::Setting::METERLY_PROXY_PROBE_URL);
    const vesk::platform::ProxyChoice choice =
        vesk::platform::proxyForUrl(probe, config, std::chrono::seconds(15), stop);
    return ChooseUploadProxy(config, &choice);
  }
  return ChooseUploadProxy(config, nullptr);
}

std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string& proxy,
                                                                    std::string_view locale,
                                                                    const ProxyPromptHooks& hooks,
                                                                    const std::filesystem::path& program,
                                                                    std::chrono::milliseconds timeLimit) {
  CUTProxyDlg dialog(program, timeLimit);
  dialog.SetProxyText(FromUtf8Lenient(proxy));
  dialog.SetLocaleText(FromUtf8Lenient(locale));
  dialog.SetShutdownCheck(hooks.shuttingDown);
  dialog.SetLog(hooks.log);

  if (hooks.hostCallback) hooks.hostCallback(true);
  const int end = dialog.DoModal();
  if (hooks.hostCallback) hooks.hostCallback(false);

  const std::u16string user = dialog.GetUserName();
  const std::u16string password = dialog.GetPassword();
  if (end != CUTProxyDlg::kEndOk || user.empty() || password.empty()) return std::nullopt;
  return vesk::platform::ProxyCredentials{ToUtf8(user), ToUtf8(password)};
}

}  // namespace meterly
