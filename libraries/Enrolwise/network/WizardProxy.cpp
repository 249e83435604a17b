/*
 * Turns the user's proxy configuration into one proxy choice and logs each step it takes. An
 * enabled manual server is tried first; when it gives no host and port, or the proxy is switched
 * off, a configured script is asked for the probe address. Should the script fail, the manual
 * server text is parsed even if the manual proxy is disabled. Both callbacks run synchronously and
 * must hold a target, since calling an empty std::function throws.
 */
#include "network/WizardProxy.h"

#include "network/ProxyText.h"

#include <platform/proxy_config.h>
#include <platform/proxy_for_url.h>

#include <QStringList>

namespace vesk::enrolwise {
namespace {

// The access types a proxy query reports: a direct way, or a named proxy.
constexpr int kAccessDirect = 1;
constexpr int kAccessNamedProxy = 3;

QString text(const std::string& value) { return QString::fromStdString(value); }

/// Host and port of a script's list: the first proxy, split at ":" dropping
/// empty parts, when that gives two parts or more.
ProxyHostPort scriptHostAndPort(const QString& list) {
  // Goes back unchanged when the chosen entry has fewer than two parts, so "proxy1" without a port
  // yields no proxy. From "proxy1:8080:x" only "proxy1" and "8080" are passed on.
  ProxyHostPort result;
  const QStringList parts = selectProxyEntry(list).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (parts.size() < 2) return result;
  const ProxyHostPort two = wizardHostAndPort(parts[0] + QLatin1Char(':') + parts[1]);
  return two;
}

}  // namespace

WizardProxy wizardProxyFrom(const platform::ProxyConfig& config, const std::string& probeUrl,
                            const ProxyScriptAsk& askScript, const StatusLog& log) {
  WizardProxy proxy;
  proxy.mode = config.enabled ? ManualProxy : NoProxy;
  log(QStringLiteral("ProxyEnable from registry: %1").arg(proxy.mode));
  if (proxy.mode != NoProxy) {
    const QString server = text(config.server).trimmed();
    log(QStringLiteral("ProxyServer value in registry: %1").arg(server));
    const ProxyHostPort manual = wizardHostAndPort(selectProxyEntry(server));
    if (manual.found) {
      proxy.host = manual.host;
      proxy.port = manual.port;
      // Credentials are copied in this branch alone; a proxy found through the script leaves them
      // at their defaults.
      proxy.credentials = config.credentials;
      log(QStringLiteral("use server %1 : port %2").arg(proxy.host).arg(proxy.port));
    } else {
      // Dropping back to NoProxy is what lets the script block below run, although the
      // configuration has its manual proxy enabled.
      proxy.mode = NoProxy;
      log(QStringLiteral("can't find server info --> treat this as normal server"));
    }
  }
  // Tests the mode again instead of being an else, because the block above may just have reset it.
  if (proxy.mode == NoProxy) {
    QString script = text(config.scriptUrl);
    log(QStringLiteral("AutoConfigURL value in registry: %1").arg(script));
    bool autoDetect = false;
    if (!script.isEmpty()) {
      QStringList bypass;
      for (const std::string& host : config.bypass) bypass << text(host);
      log(QStringLiteral("AutoDetect: %1").arg(config.autoDetect ? 1 : 0));
      log(QStringLiteral("AutoConfigUrl: %1").arg(script));
      log(QStringLiteral("Proxy: %1").arg(text(config.server)));
      log(QStringLiteral("ProxyBypass: %1").arg(bypass.join(QLatin1Char(';'))));
      autoDetect = config.autoDetect;
    }
    if (!script.isEmpty() || autoDetect) {
      if (!script.isEmpty()) {
        log(QStringLiteral("Use automaic configuration file: %1").arg(script));
      } else {
        log(QStringLiteral("Use AutoDetect: %1").arg(autoDetect ? 1 : 0));
      }
      const platform::ProxyChoice choice = askScript(probeUrl, config);
      ProxyHostPort found;
      if (choice.outcome != platform::ProxyChoice::Outcome::Failed) {
        QStringList list;
        for (const std::string& one : choice.proxies) list << text(one);
        log(QStringLiteral("Info from WinHttpGetProxyForUrl()"));
        log(QStringLiteral("dwAccessType: %1")
                .arg(choice.outcome == platform::ProxyChoice::Outcome::Proxy ? kAccessNamedProxy
                                                                             : kAccessDirect));
        log(QStringLiteral("proxy list: %1").arg(list.join(QLatin1Char(';'))));
        found = scriptHostAndPort(list.join(QLatin1Char(';')));
      } else {
        log(QStringLiteral("Open WinHttpGetProxyForUrl() failed - error %1")
                .arg(static_cast<int>(choice.failure)));
        log(QStringLiteral("Use %1 instead").arg(text(config.server)));
        // A proxy found here is still reported as ScriptProxy, not ManualProxy, and carries no
        // credentials.
        found = wizardHostAndPort(selectProxyEntry(text(config.server)));
      }
      if (found.found) {
        proxy.mode = ScriptProxy;
        proxy.host = found.host;
        proxy.port = found.port;
      }
    }
  }
  if (proxy.mode == NoProxy) return WizardProxy{};
  return proxy;
}

}  // namespace vesk::enrolwise
