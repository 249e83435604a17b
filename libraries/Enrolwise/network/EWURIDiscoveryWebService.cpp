#include "network/EWURIDiscoveryWebService.h"

#include <plainini/plain_ini.h>
#include "network/BoundedXml.h"
#include "network/StartupProbe.h"
#include "network/SystemFolders.h"

#include <platform/folders.h>
#include <platform/settings.h>
#include <qtls/defaultssl.h>

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QStringList>

#include <limits>

namespace vesk::enrolwise {

using plainini::PlainIni;
using plainini::writeSettingsFile;
namespace {

const QLatin1String kSettingsFileName("EWURLData.ini");
const QLatin1String kGroup("URL Info");
const QLatin1String kSuffix("_v1");
const QLatin1String kOverrideKey("URIDirectory_URL");
const QLatin1String kCheckDaysStem("urlcheckdays");
const QLatin1String kNextCheckStem("urlnextcheckdate");
const QLatin1String kTimeoutKey("timeout");
constexpr int kDefaultTimeoutMs = 4000;
constexpr qint64 kSecondsPerDay = 86400;
/// The cache holds no secret; only its owner may change it.
constexpr unsigned kCacheFileMode = 0644;

QString keyOf(const QString& stem) { return stem + kSuffix; }

/// A real directory answers a handful of URI elements with two attributes
/// each, two or three levels deep, in a few kilobytes. A reply far beyond that
/// is refused before the document parser sees it: that parser descends once
/// per level (a deep reply would overflow the host's stack) and takes tens of
/// bytes of memory for every byte of a reply of many small elements.
constexpr xml::ShapeLimits kReplyShape{256 * 1024, 64, 1024, 64};

bool trusted(const QString& path) {
  return platform::checkFileTrust(QFile::encodeName(path).toStdString()) == platform::FileTrust::Trusted;
}

/// The cache as plain texts: a value that is none (a stored variant) makes the
/// whole file a broken cache, read as none and replaced by the next reply.
PlainIni readCache(const QString& path) {
  if (!QFileInfo::exists(path) || !trusted(path)) return {};
  return PlainIni::fromFile(path);
}

}  // namespace

QVector<ServiceEntry> serviceTableFrom(const QString& requiredServices) {
  QVector<ServiceEntry> table;
  table.push_back({QStringLiteral("BER_SERVER_V1"), QStringLiteral("errorlogurl"), false,
                   QStringLiteral("URI not found: BER_SERVER_V1"),
                   QStringLiteral("CEWURIDiscoveryWebService::serviceUrl()")});
  for (const QString& pair : requiredServices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList parts = pair.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty()) continue;
    const QString id = parts[0].trimmed();
    table.push_back({id, parts[1].trimmed(), true, QStringLiteral("URI not found: %1").arg(id),
                     QStringLiteral("CEWURIDiscoveryWebService::serviceUrl()")});
  }
  return table;
}

QVector<ServiceEntry> serviceTable() {
  return serviceTableFrom(QString::fromStdString(platform::setting(platform::Setting::DIRECTORY_SERVICES)));
}

QString defaultDirectoryUrl(const QVector<ServiceEntry>& table) {
  QStringList ids;
  for (const ServiceEntry& entry : table) {
    if (entry.required) ids << entry.id;
  }
  QString base = QString::fromStdString(platform::setting(platform::Setting::DIRECTORY_URL));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/uri/resolve?ids=") + ids.join(QLatin1Char('~')) +
         QStringLiteral("&redirect=false&version=1");
}

DirectoryReply parseDirectoryReply(const QByteArray& bytes, const QVector<ServiceEntry>& table) {
  DirectoryReply reply;
  QDomDocument document;
  bool parsed = false;
  if (parseBoundedXml(bytes, kReplyShape, document, parsed) != xml::ShapeVerdict::Fits || !parsed)
    return reply;
  const QDomNodeList elements = document.elementsByTagName(QStringLiteral("URI"));
  for (int i = 0; i < elements.size(); ++i) {
    const QDomElement element = elements.at(i).toElement();
    const QString id = element.attribute(QStringLiteral("id"));
    const bool known =
        std::any_of(table.begin(), table.end(), [&](const ServiceEntry& e) { return e.id == id; });
    if (!known) continue;
    reply.urls[id] = element.text();
    bool ok = false;
    const int days = element.attribute(QStringLiteral("daystocache")).toInt(&ok, 10);
    if (ok && days < reply.minimumDays) reply.minimumDays = days;
  }
  return reply;
}

bool isEntryExpired(const QDateTime& next, int days, const QDateTime& now) {
  if (next.isNull() || !next.isValid()) return true;
  // Days count as 86400 seconds, as when the check time was written: a
  // calendar day across a change of summer time would make an entry written
  // a moment ago lie beyond its period.
  const qint64 ahead = now.secsTo(next);
  return ahead < 0 || ahead > static_cast<qint64>(days) * kSecondsPerDay;
}

std::uint32_t nextCheckSeconds(int days, const QDateTime& now) {
  const qint64 seconds = now.toSecsSinceEpoch() + static_cast<qint64>(days) * kSecondsPerDay;
  return static_cast<std::uint32_t>(
      qBound<qint64>(0, seconds, static_cast<qint64>(std::numeric_limits<std::uint32_t>::max())));
}

CEWURIDiscoveryWebService::CEWURIDiscoveryWebService(const QString& customFolder)
    : mTable(serviceTable()), mCustomFolder(customFolder) {
  loadCachedURLs();
}

CEWURIDiscoveryWebService::CEWURIDiscoveryWebService(int proxyType, const QString& proxyHost, int proxyPort,
                                                     const QString& customFolder)
    : CEWWebServiceQuery(proxyType, proxyHost, proxyPort),
      mTable(serviceTable()),
      mCustomFolder(customFolder) {
  loadCachedURLs();
}

CEWURIDiscoveryWebService::~CEWURIDiscoveryWebService() = default;

QString CEWURIDiscoveryWebService::settingsFolder() const {
  if (!mCustomFolder.isEmpty() && QDir(mCustomFolder.trimmed()).exists()) {
    return withTrailingSeparator(QDir::toNativeSeparators(mCustomFolder));
  }
  const QDir system(systemSettingsFolder());
  if (system.exists()) return withTrailingSeparator(QDir::toNativeSeparators(system.absolutePath()));
  return {};
}

QString CEWURIDiscoveryWebService::settingsFilePath() const {
  return QDir::toNativeSeparators(settingsFolder() + kSettingsFileName);
}

QString CEWURIDiscoveryWebService::discoveryUrlOverride() const {
  return readCache(settingsFilePath()).value(kGroup, kOverrideKey).value_or(QString());
}

void CEWURIDiscoveryWebService::loadCachedURLs() {
  const QString path = settingsFilePath();
  if (!QFileInfo::exists(path) || !trusted(path)) return;
  const PlainIni cache = readCache(path);
  const auto text = [&](const QString& key) { return cache.value(kGroup, key).value_or(QString()); };
  const int checkDays = text(keyOf(kCheckDaysStem)).toInt();
  const std::uint32_t nextCheck = text(keyOf(kNextCheckStem)).toUInt();
  const uint timeoutSeconds = text(kTimeoutKey).toUInt();
  setTimeout(timeoutSeconds == 0 ? kDefaultTimeoutMs
                                 : static_cast<int>(qMin<uint>(timeoutSeconds, 86400u) * 1000));
  for (const ServiceEntry& service : mTable) {
    if (!service.required) continue;
    const QString key = keyOf(service.keyStem);
    mCache.insert(key, CacheEntry{key, text(key), checkDays, nextCheck});
  }
}

bool CEWURIDiscoveryWebService::isEntryExpired(const QDateTime& next, int days) {
  return enrolwise::isEntryExpired(next, days, QDateTime::currentDateTime());
}

QDateTime CEWURIDiscoveryWebService::nextCheckTime(int days) {
  return QDateTime::fromSecsSinceEpoch(nextCheckSeconds(days, QDateTime::currentDateTime()));
}

bool CEWURIDiscoveryWebService::isCacheExpired() const {
  if (mCache.isEmpty()) return true;
  for (const CacheEntry& entry : mCache) {
    if (entry.url.isEmpty()) return true;
    if (isEntryExpired(QDateTime::fromSecsSinceEpoch(entry.nextCheck), entry.checkDays)) return true;
  }
  return false;
}

bool CEWURIDiscoveryWebService::parseResponse() {
  const QByteArray bytes = responseBytes();
  if (bytes.isEmpty()) return false;
  const DirectoryReply reply = parseDirectoryReply(bytes, mTable);
  for (const ServiceEntry& service : mTable) {
    if (service.required && reply.urls.value(service.id).isEmpty()) return false;
  }
  // The same file the cache refuses to read is not written either (see
  // writeSettingsFile); its other lines stay, and a broken cache is replaced
  // whole. The file gets its own mode, not the umask's, which may let the
  // group write it, and the trust check would then refuse the file just written.
  const QString path = settingsFilePath();
  PlainIni cache = readCache(path);
  for (const ServiceEntry& service : mTable) {
    const QString url = reply.urls.value(service.id);
    if (service.required || !url.isEmpty()) cache.setValue(kGroup, keyOf(service.keyStem), url);
  }
  cache.setValue(kGroup, keyOf(kCheckDaysStem), QString::number(reply.minimumDays));
  cache.setValue(kGroup, keyOf(kNextCheckStem),
                 QString::number(nextCheckTime(reply.minimumDays).toSecsSinceEpoch()));
  // A reply that could not be stored would be asked for again next time.
  if (!writeSettingsFile(path, cache.toBytes(), kCacheFileMode)) return false;
  loadCachedURLs();
  return true;
}

QString CEWURIDiscoveryWebService::serviceUrl(const QString& keyStem) {
  const QString key = keyOf(keyStem);
  const auto cached = mCache.constFind(key);
  if (cached != mCache.constEnd() && !cached->url.isEmpty() &&
      !isEntryExpired(QDateTime::fromSecsSinceEpoch(cached->nextCheck), cached->checkDays)) {
    return cached->url;
  }
  if (!readDataFromWebService()) return {};
  if (responseBytes().isEmpty()) return {};
  // A reply that did not count leaves only the expired entry, which is not an answer.
  const bool counted = parseResponse();
  clearResponse();
  const QString url = counted ? mCache.value(key).url : QString();
  if (!url.isEmpty()) return url;
  for (const ServiceEntry& service : mTable) {
    if (service.keyStem == keyStem) recordError(service.errorCode, service.errorMessage);
  }
  writeErrorRecord();
  return {};
}

int refreshServiceURIs(const QString& customFolder) {
  qtls::configureDefaultSsl(qtls::DebugLines::Silent);
  CEWURIDiscoveryWebService discovery(customFolder);
  if (discovery.isCacheExpired()) {
    waitForSystemProxy();
    if (proxyEnabled() == 1) {
      discovery.setProxyType(kNamedProxyType);
      discovery.setProxyHost(proxyHost());
      discovery.setProxyPort(proxyPort());
      discovery.setProxyCredentials(proxyCredentials());
    }
  }
  const QString override = discovery.discoveryUrlOverride();
  discovery.setURL(override.isEmpty() ? defaultDirectoryUrl(serviceTable()) : override);
  bool all = true;
  for (const ServiceEntry& service : serviceTable()) {
    if (service.required && discovery.serviceUrl(service.keyStem).isEmpty()) all = false;
  }
  return all ? 0 : 1;
}

}  // namespace vesk::enrolwise
