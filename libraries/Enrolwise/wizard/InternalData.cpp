#include "wizard/InternalData.h"

#include <platform/folders.h>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include <plainini/plain_ini.h>
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

using plainini::PlainIni;
using plainini::writeSettingsFile;

CInternalData::CInternalData() = default;

CInternalData::~CInternalData() = default;

void CInternalData::reset() {
  mSettingsGroup.clear();
  mSettingsFile.clear();
  mErrorCode = 0;
  mErrorSubCode = 0;
  mDebugEnabled = false;
  mBenchmarkEnabled = false;
  mTimingStart = QTime(0, 0);
  mTimingStop = QTime(0, 0);
  mBenchmarkFile.reset();
  mNetworkStatusEnabled = false;
  mNetworkStatusFile.reset();
  mConnectTimeout = 0;
}

void CInternalData::setConnectTimeout(const QString& text) {
  bool ok = false;
  const qlonglong seconds = text.trimmed().toInt(&ok, 10);
  // Larger values than a day of seconds would overflow the milliseconds.
  mConnectTimeout = ok ? int(std::min<qlonglong>(std::abs(seconds), 86400) * 1000) : 0;
}

int CInternalData::connectTimerInterval() const {
  if (mBenchmarkEnabled) return std::max(mConnectTimeout, 300000);
  return hasConnectTimeout() ? mConnectTimeout : 45000;
}

void CInternalData::startTiming() {
  if (mBenchmarkEnabled) {
    mTimingStart = QTime::currentTime();
    mTimingStop = mTimingStart;
  }
}

void CInternalData::stopTiming() {
  if (mBenchmarkEnabled) mTimingStop = QTime::currentTime();
}

QFile* CInternalData::openLog(std::unique_ptr<QFile>& file, const QString& name) {
  if (!file) {
    auto opened =
        openOwnFileIn(mDataFolder, name, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    if (!opened) return nullptr;
    file = std::move(opened);
  }
  return file.get();
}

std::unique_ptr<QFile> openOwnFileIn(const QString& folder, const QString& name, QIODevice::OpenMode mode) {
  // Without a folder there is nowhere to write: not the current folder, not "/".
  if (folder.isEmpty()) return nullptr;
  const platform::OwnFileAccess access =
      mode.testFlag(QIODevice::Append) ? platform::OwnFileAccess::Append : platform::OwnFileAccess::ReadWrite;
  // The data folder may be shared: a link planted there is not written through.
  const int fd = platform::openOwnFile(QFile::encodeName(folder + name).toStdString(), access, 0600);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
    platform::closeOwnFile(fd);
    return nullptr;
  }
  return file;
}

void CInternalData::logBenchmark() {
  if (!mBenchmarkEnabled) return;
  if (mTimingStart.hour() == 0 && mTimingStart.minute() == 0 && mTimingStart.second() == 0) return;
  QFile* log = openLog(mBenchmarkFile, WizardConstants::BenchmarkLog);
  if (!log) {
    mBenchmarkEnabled = false;
    return;
  }
  // The text-mode file turns "\n" into the platform's line end; "\r\n" is the
  // documented line form.
  const QString line = QStringLiteral("%1 %2\t\t%3ms\r\n")
                           .arg(mTimingStart.toString(), mTimingStop.toString())
                           .arg(mTimingStart.msecsTo(mTimingStop));
  log->write(line.toUtf8());
  log->flush();
  mTimingStart = QTime(0, 0);
  mTimingStop = QTime(0, 0);
}

bool CInternalData::logNetworkStatus(const QString& text) {
  if (!mNetworkStatusEnabled) return false;
  QFile* log = openLog(mNetworkStatusFile, WizardConstants::NetworkStatusLog);
  if (!log) {
    mNetworkStatusEnabled = false;
    return false;
  }
  log->write(text.toUtf8());
  log->write("\n");
  return log->flush();
}

void CInternalData::setErrorCode(int code, int subCode) {
  mErrorCode = code;
  mErrorSubCode = subCode;
}

void CInternalData::setDataFolder(const QString& folder) {
  // No folder stays none: a lone separator would make it the root folder.
  if (folder.isEmpty()) {
    mDataFolder.clear();
    return;
  }
  QString text = QDir::fromNativeSeparators(folder);
  if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
  mDataFolder = QDir::toNativeSeparators(text);
}

namespace {

/// The permission bits of a file, as a mode.
unsigned existingMode(const QFileInfo& file) {
  const QFileDevice::Permissions p = file.permissions();
  const std::pair<QFileDevice::Permission, unsigned> bits[] = {
      {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
      {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
      {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
  unsigned mode = 0;
  for (const auto& [permission, bit] : bits)
    if (p.testFlag(permission)) mode |= bit;
  return mode;
}

}  // namespace

// The settings file is read and written as plain texts: Qt's own reader would
// deserialise a stored variant in it, and a damaged one can crash the host.
QString CInternalData::readSetting(const QString& group, const QString& key,
                                   const QString& defaultValue) const {
  if (mSettingsFile.isEmpty()) return defaultValue;
  return PlainIni::fromFile(mSettingsFile).value(group, key).value_or(defaultValue);
}

int CInternalData::readSettingInt(const QString& group, const QString& key, int defaultValue) const {
  return readSetting(group, key, QString::number(defaultValue)).toInt();
}

bool CInternalData::writeSetting(const QString& group, const QString& key, const QString& text) {
  if (mSettingsFile.isEmpty()) return false;
  // Every other line stays as it was; a broken file is replaced.
  PlainIni settings = PlainIni::fromFile(mSettingsFile);
  settings.setValue(group, key, text);
  // A new file is the user's alone, whatever the umask; an existing one keeps its mode.
  const QFileInfo existing(mSettingsFile);
  const unsigned mode = existing.exists() ? existingMode(existing) : 0600u;
  return writeSettingsFile(mSettingsFile, settings.toBytes(), mode);
}

bool CInternalData::writeSettingInt(const QString& group, const QString& key, int value) {
  return writeSetting(group, key, QString::number(value));
}

QString CInternalData::organisationName() { return WizardConstants::OrganisationName; }

}  // namespace vesk::enrolwise
