#pragma once
// The wizard's reading of the user's proxy configuration, as a function of
// the configuration, so that the rule can be tested without a desktop.

#include <platform/proxy_config.h>

#include <QString>

#include <functional>
#include <string>

namespace vesk::platform {
struct ProxyChoice;
}  // namespace vesk::platform

namespace vesk::enrolwise {

/// The wizard's proxy modes.
enum WizardProxyMode { NotDiscovered = -1, NoProxy = 0, ManualProxy = 1, ScriptProxy = 2 };

struct WizardProxy {
  int mode = NoProxy;
  QString host;  ///< empty: no application proxy
  int port = 80;
  platform::ProxyCredentials credentials;  ///< a manual proxy's, from the configuration
};

using ProxyScriptAsk =
    std::function<platform::ProxyChoice(const std::string& url, const platform::ProxyConfig&)>;
using StatusLog = std::function<void(const QString&)>;

/// A manual proxy when the configuration has one with host and port; else,
/// when the configuration names a script, the proxy the script chooses for
/// `probeUrl`, falling back to the manual server text when the script cannot
/// be evaluated. Each step is described through `log`.
WizardProxy wizardProxyFrom(const platform::ProxyConfig& config, const std::string& probeUrl,
                            const ProxyScriptAsk& askScript, const StatusLog& log);

}  // namespace vesk::enrolwise
