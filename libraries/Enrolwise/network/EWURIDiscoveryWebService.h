#pragma once
// Service-URI discovery: asks the service directory for the URLs of the
// services the wizard's flows use, keeps them in "EWURLData.ini" for as many
// days as the directory allows, and answers lookups from that cache while it
// is fresh.

#include "network/EWWebServiceQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

#include <cstdint>

namespace vesk::enrolwise {

/// One service the directory may name.
struct ServiceEntry {
  QString id;         ///< the `id` attribute in the directory's reply
  QString keyStem;    ///< its URL key in the settings file, before "_v1"
  bool required;      ///< looked up through the cache and needed for a reply to count
  QString errorCode;  ///< recorded when a lookup finds no URL
  QString errorMessage;
};

/// The error-report server (stored only) followed by the required services of
/// the deployment setting DIRECTORY_SERVICES ("ID:keystem,ID:keystem").
QVector<ServiceEntry> serviceTable();
/// The table for a given setting text; malformed pairs are skipped.
QVector<ServiceEntry> serviceTableFrom(const QString& requiredServices);

/// The default directory URL: the DIRECTORY_URL setting followed by
/// "/uri/resolve?ids=" with the required ids joined by "~" and
/// "&redirect=false&version=1".
QString defaultDirectoryUrl(const QVector<ServiceEntry>& table);

/// What a directory reply says: each known service's URL (the last element of
/// an id wins) and the smallest valid `daystocache`, 32767 when none is valid.
struct DirectoryReply {
  QMap<QString, QString> urls;  ///< by service id; only ids of the table
  int minimumDays = 0x7fff;
};
/// Reads the reply's bytes in the encoding its XML declares; a reply that is no
/// well-formed XML, or is nested more than 64 elements deep, has no services.
DirectoryReply parseDirectoryReply(const QByteArray& bytes, const QVector<ServiceEntry>& table);

/// Fresh exactly while now <= next <= now + days, a day being 86400 seconds.
bool isEntryExpired(const QDateTime& next, int days, const QDateTime& now);
/// now + days as seconds since 1970, clamped to the range of 32 unsigned bits.
std::uint32_t nextCheckSeconds(int days, const QDateTime& now);

class CEWURIDiscoveryWebService : public CEWWebServiceQuery {
  Q_OBJECT

 public:
  struct CacheEntry {
    QString key;
    QString url;
    int checkDays = 0;
    std::uint32_t nextCheck = 0;  ///< seconds since 1970
  };

  explicit CEWURIDiscoveryWebService(const QString& customFolder = QString());
  CEWURIDiscoveryWebService(int proxyType, const QString& proxyHost, int proxyPort,
                            const QString& customFolder = QString());
  ~CEWURIDiscoveryWebService() override;

  /// The folder of the settings file with a trailing separator: the custom
  /// folder when it exists, else the system-wide settings folder when it
  /// exists, else empty (the current folder).
  QString settingsFolder() const;
  QString settingsFilePath() const;
  /// `URIDirectory_URL` of the settings file; empty when missing or the file
  /// is not to be trusted.
  QString discoveryUrlOverride() const;
  /// Refreshes the cache and the time-out from the settings file. A file that
  /// someone other than the user or root owns, or that others may write, is
  /// not read.
  void loadCachedURLs();
  bool isCacheExpired() const;
  static bool isEntryExpired(const QDateTime& next, int days);
  /// Now plus `days` of 86400 seconds, within the range of 32-bit seconds since 1970.
  static QDateTime nextCheckTime(int days);
  /// True when the reply named every required service and was stored.
  bool parseResponse() override;
  /// The URL of one service (by key stem), asking the directory when the
  /// cache has none or it expired; empty when unavailable.
  QString serviceUrl(const QString& keyStem);

  const QMap<QString, CacheEntry>& cache() const { return mCache; }

 private:
  QVector<ServiceEntry> mTable;
  QMap<QString, CacheEntry> mCache;
  QString mCustomFolder;
};

/// Refreshes the service-URI cache, through the proxy found at start-up when
/// the cache has to be refreshed: 0 when every required service has a URL
/// afterwards, else 1. Blocks (UI thread) while it waits for the start-up
/// proxy reading and for the directory. Without `customFolder` (the export
/// that refreshes service URIs) the cache is the one in the default settings
/// folder; a `customFolder` counts only when it exists.
int refreshServiceURIs(const QString& customFolder = QString());

}  // namespace vesk::enrolwise
