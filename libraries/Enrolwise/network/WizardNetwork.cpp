// The network operations of the wizard data object: the reachability test
// and proxy discovery, the address and gateway look-ups, and the window's error report.
#include "network/WizardNetwork.h"

#include "network/BERErrorLog.h"
#include "network/BERErrorRecord.h"
#include "network/CredentialPrompt.h"
#include "network/EWProxyInfo.h"
#include "network/ProcessEventDialog.h"
#include "network/WizardProxy.h"
#include "wizard/InternalData.h"
#include "wizard/WizardData.h"

#include <Enrolwise/Validators.h>
#include <platform/default_gateways.h>
#include <platform/http_get.h>
#include <platform/name_lookup.h>
#include <platform/network_interfaces.h>
#include <platform/proxy_config.h>
#include <platform/proxy_for_url.h>
#include <platform/settings.h>

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace vesk::enrolwise {

QHash<QString, int> interfaceTableOf(const std::vector<InterfaceState>& interfaces) {
  QHash<QString, int> table;
  for (const InterfaceState& state : interfaces) table.insert(state.hardwareAddress, state.flags);
  return table;
}

bool isActiveInterface(const InterfaceState& state) {
  const int required = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
  return state.valid && !(state.flags & QNetworkInterface::IsLoopBack) &&
         (state.flags & required) == required;
}

bool needsTest(bool interfacesChanged, bool offline, std::int64_t sinceLastTestMs) {
  const bool stale = sinceLastTestMs >= kRetestAfterMs;
  return interfacesChanged || (offline && stale);
}

namespace {

constexpr quint16 kTestPort = 80;
constexpr int kConnectedWaitMs = 5000;

// The interfaces with their state in Qt's flags. Read from the platform, which
// keeps its kernel socket between calls: the test reads them on every page.
std::vector<InterfaceState> currentInterfaces() {
  std::vector<InterfaceState> states;
  for (const platform::NetworkInterface& interface : platform::networkInterfaces()) {
    int flags = 0;
    if (interface.up) flags |= QNetworkInterface::IsUp;
    if (interface.running) flags |= QNetworkInterface::IsRunning;
    if (interface.broadcast) flags |= QNetworkInterface::CanBroadcast;
    if (interface.loopback) flags |= QNetworkInterface::IsLoopBack;
    if (interface.pointToPoint) flags |= QNetworkInterface::IsPointToPoint;
    if (interface.multicast) flags |= QNetworkInterface::CanMulticast;
    states.push_back({QString::fromStdString(interface.hardwareAddress), flags, !interface.name.empty()});
  }
  return states;
}

/// The fallback of a test through a proxy: one HTTPS request to the fallback
/// host through the discovered proxy. It counts as sent when the host answered,
/// or when the proxy asked for credentials (it is there and would forward).
bool sendThroughProxy(const QString& proxyHost, int proxyPort, int timeoutMs) {
  platform::HttpRequest request;
  request.url = "https://" + platform::setting(platform::Setting::FALLBACK_HOST) + "/";
  request.headers = {"User-Agent: Enwise"};
  request.proxyMode = platform::ProxyMode::Named;
  request.proxy = QStringLiteral("%1:%2").arg(proxyHost).arg(proxyPort).toStdString();
  request.proxyCredentials = {proxyUserName().toStdString(), proxyPassword().toStdString()};
  request.timeout = std::chrono::milliseconds(timeoutMs);
  request.bodyLimit = 64 * 1024;
  const platform::HttpResponse reply = platform::httpGet(request);
  return reply.ok() || reply.error == platform::HttpError::ProxyAuthRequired;
}

}  // namespace

bool CWizardData::detectInternetConnection() {
  const auto log = [this](const QString& line) {
    if (internalData) internalData->logNetworkStatus(line);
  };
  if (mNoInternetCheck || proxyMode == ScriptProxy) {
    internetState = 1;
    offlineFlag = false;
    return true;
  }
  const int timeoutMs = internalData && internalData->hasConnectTimeout() ? internalData->connectTimeout()
                                                                          : kDefaultConnectTimeoutMs;
  const int proxyPort = proxyMode != NoProxy ? QNetworkProxy::applicationProxy().port() : 80;
  const std::int64_t sinceLastTest = lastTestTime.isValid() ? lastTestTime.elapsed() : -1;

  const std::vector<InterfaceState> interfaces = currentInterfaces();
  const QHash<QString, int> table = interfaceTableOf(interfaces);
  const bool anyActive = std::any_of(interfaces.begin(), interfaces.end(), isActiveInterface);
  if (!anyActive) {
    internetState = 0;
    interfaceTable = table;
    return false;
  }
  if (!needsTest(table != interfaceTable, offlineFlag, sinceLastTest)) return internetState != 0;

  lastTestTime.start();
  // Released on every way out; the socket goes before the objects it signals.
  WaitDialogLease dialog(internalData);
  auto proxyInfo = std::make_unique<EWProxyInfo>();
  auto timer = std::make_unique<QTimer>();
  auto socket = std::make_unique<QTcpSocket>();
  proxyInfo->setInternalData(internalData);
  proxyInfo->setParentWidget(dialog.get());
  timer->setSingleShot(true);
  // The time-out does not run while the user types credentials.
  int remaining = -1;
  proxyInfo->setPromptObserver([&timer, &remaining](bool shown) {
    if (shown) {
      remaining = timer->isActive() ? timer->remainingTime() : -1;
      timer->stop();
    } else if (remaining >= 0) {
      timer->start(remaining);
    }
  });
  QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, proxyInfo.get(), &EWProxyInfo::slotError);
  QObject::connect(socket.get(), &QAbstractSocket::hostFound, proxyInfo.get(), &EWProxyInfo::hostFound);
  if (proxyMode != NoProxy) {
    QObject::connect(socket.get(), &QAbstractSocket::proxyAuthenticationRequired, proxyInfo.get(),
                     &EWProxyInfo::proxyAuthenticationRequired);
  }
  QObject::connect(socket.get(), &QAbstractSocket::connected, dialog.get(), &ProcessEventDialog::slotAccept);
  QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, dialog.get(),
                   &ProcessEventDialog::slotReject);
  QObject::connect(timer.get(), &QTimer::timeout, dialog.get(), &ProcessEventDialog::slotReject);
  socket->connectToHost(QString::fromStdString(platform::setting(platform::Setting::TEST_HOST)), kTestPort,
                        QIODevice::ReadWrite);
  timer->start(timeoutMs);
  const int answer = dialog->exec();
  timer->stop();
  interfaceTable = table;

  if (answer == QDialog::Accepted) {
    const bool connected = socket->waitForConnected(kConnectedWaitMs);
    if (proxyMode != NoProxy) {
      proxyAnswered = proxyInfo->proxyResponded();
      if (proxyAnswered) keepProxyCredentials(proxyInfo->userName(), proxyInfo->password());
    }
    if (connected || proxyAnswered) {
      log(QStringLiteral("Has network"));
      internetState = 1;
      offlineFlag = false;
    } else {
      log(QStringLiteral("No network"));
      offlineFlag = true;
      internetState = 0;
    }
    return internetState != 0;
  }
  socket->abort();
  if (proxyMode != NoProxy && sendThroughProxy(discoveredProxyHost, proxyPort, timeoutMs)) {
    internetState = 1;
    offlineFlag = false;
    return true;
  }
  log(QStringLiteral("No network"));
  lastTestTime.start();
  internetState = 0;
  offlineFlag = true;
  return false;
}

void CWizardData::discoverProxySettings() {
  if (proxyMode >= NoProxy) return;
  const auto log = [this](const QString& line) {
    if (internalData) internalData->logNetworkStatus(line);
  };
  const auto askScript = [](const std::string& url, const platform::ProxyConfig& config) {
    return platform::proxyForUrl(url, config);
  };
  const WizardProxy proxy = wizardProxyFrom(
      platform::readProxyConfig(), platform::setting(platform::Setting::PROXY_PROBE_URL), askScript, log);
  proxyMode = proxy.mode;
  // The application proxy is process-wide and outlives the run that installed it: a run
  // whose system has no proxy goes direct, not through an earlier run's proxy. A proxy
  // the host installed itself is the host's and stays.
  static QNetworkProxy installedByWizard(QNetworkProxy::NoProxy);
  if (proxy.host.isEmpty()) {
    if (installedByWizard.type() != QNetworkProxy::NoProxy &&
        QNetworkProxy::applicationProxy() == installedByWizard)
      QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    installedByWizard = QNetworkProxy(QNetworkProxy::NoProxy);
    return;
  }
  // A proxy that asks for credentials gets those the configuration names first.
  installedByWizard = QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, static_cast<quint16>(proxy.port),
                                    QString::fromStdString(proxy.credentials.user),
                                    QString::fromStdString(proxy.credentials.password));
  QNetworkProxy::setApplicationProxy(installedByWizard);
  discoveredProxyHost = proxy.host;
  log(QStringLiteral("Final proxy: %1:%2").arg(proxy.host).arg(proxy.port));
}

QString CWizardData::resolveHostAddress(const QString& text) {
  static const QString dottedQuad = QStringLiteral(
      "(([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])");
  if (validators::matchesExactly(text.simplified(), dottedQuad)) return text;
  const platform::NameLookup found = platform::lookUpName(text.simplified().toStdString());
  return found.addresses.empty() ? QString() : QString::fromStdString(found.addresses.front());
}

QStringList CWizardData::listGatewayAddresses() {
  static const QStringList gateways = [] {
    QStringList list;
    for (const std::string& address : platform::defaultGateways()) list << QString::fromStdString(address);
    return list;
  }();
  return gateways;
}

void CWizardData::logBackofficeError(const QString& serverUrl, const QString& errorCode,
                                     const QString& errorMessage) {
  QString line, major, minor, build;
  productInfo(line, major, minor, build);
  CBERErrorRecord record;
  record.setProductInfo(line, mLocale, major, minor, build, mReleaseSuffix);
  record.setError(serverUrl, errorCode, errorMessage);
  CBERErrorLog::appendErrorReport(record);
}

}  // namespace vesk::enrolwise
