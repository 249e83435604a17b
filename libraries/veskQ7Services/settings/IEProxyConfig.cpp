#include "SignOnSettings.h"

#include <platform/proxy_config.h>

bool IEProxyConfig::lookup() {
  const vesk::platform::ProxyConfig config = vesk::platform::readProxyConfig();
  if (!config.enabled || config.server.empty()) return false;
  const std::optional<IEProxyConfig> split = splitProxyServer(QString::fromStdString(config.server));
  if (!split) return false;
  host = split->host;
  port = split->port;
  user = QString::fromStdString(config.credentials.user);
  password = QString::fromStdString(config.credentials.password);
  return true;
}
