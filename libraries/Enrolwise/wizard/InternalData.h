#pragma once
// The per-run store of the wizard's internal state that is not page data:
// connect time-out, diagnostic switches and their log files, one connect
// measurement, the last error, the data folder, the start-URL parameter and
// access to one settings file. Owned by the wizard window; UI thread only.

#include <QFile>
#include <QString>
#include <QTime>
#include <memory>

namespace vesk::enrolwise {

class CWizardData;

/// Opens `folder` + `name` as the user's own file (see platform::openOwnFile:
/// made 0600, never through a link, never a file others may write) in `mode`
/// (Append for appending); null when refused, or when `folder` is empty.
std::unique_ptr<QFile> openOwnFileIn(const QString& folder, const QString& name, QIODevice::OpenMode mode);

class CInternalData {
 public:
  CInternalData();
  virtual ~CInternalData();
  CInternalData(const CInternalData&) = delete;
  CInternalData& operator=(const CInternalData&) = delete;

  /// Back to the values after construction; keeps the error text, the start-URL
  /// parameter, the data folder and the last page. Closes open log files.
  void reset();

  void setWizardData(CWizardData* wizardData) { mpWizardData = wizardData; }
  CWizardData* wizardData() const { return mpWizardData; }

  /// `text` gives seconds; its absolute value times 1000 is kept (0 when no number).
  void setConnectTimeout(const QString& text);
  /// Milliseconds; 0 = not configured.
  int connectTimeout() const { return mConnectTimeout; }
  bool hasConnectTimeout() const { return mConnectTimeout != 0; }
  /// How long the window waits for a remote page: the configured time-out, else
  /// 45 s; while benchmarking, at least 300 s.
  int connectTimerInterval() const;

  bool benchmarkEnabled() const { return mBenchmarkEnabled; }
  void setBenchmarkEnabled(bool on) { mBenchmarkEnabled = on; }
  bool networkStatusEnabled() const { return mNetworkStatusEnabled; }
  void setNetworkStatusEnabled(bool on) { mNetworkStatusEnabled = on; }
  bool debugEnabled() const { return mDebugEnabled; }
  void setDebugEnabled(bool on) { mDebugEnabled = on; }

  /// With benchmarking on: start = stop = now.
  void startTiming();
  /// With benchmarking on: stop = now.
  void stopTiming();
  /// Appends "start stop\t\tNms" to the timing log when a measurement ran, then
  /// clears it. A log that cannot be opened switches benchmarking off.
  void logBenchmark();
  /// Appends `text` and a line feed to the network-status log when it is on.
  /// True when the line was written and flushed.
  bool logNetworkStatus(const QString& text);

  void setErrorCode(int code, int subCode);
  int errorCode() const { return mErrorCode; }
  int errorSubCode() const { return mErrorSubCode; }
  void setErrorText(const QString& text) { mErrorText = text; }
  QString errorText() const { return mErrorText; }

  /// Stored with native separators and exactly one trailing separator; an
  /// empty folder stays empty, and no log file is written then.
  void setDataFolder(const QString& folder);
  QString dataFolder() const { return mDataFolder; }
  void setStartUrlParameter(const QString& parameter) { mStartUrlParameter = parameter; }
  QString startUrlParameter() const { return mStartUrlParameter; }
  void setLastPage(const QString& page) { mLastPage = page; }
  QString lastPage() const { return mLastPage; }

  void setSettingsFile(const QString& path) { mSettingsFile = path; }
  QString settingsFile() const { return mSettingsFile; }
  void setSettingsGroup(const QString& group) { mSettingsGroup = group; }
  QString settingsGroup() const { return mSettingsGroup; }

  /// Reads `key` of `group` from the settings file; `defaultValue` when absent.
  QString readSetting(const QString& group, const QString& key, const QString& defaultValue) const;
  int readSettingInt(const QString& group, const QString& key, int defaultValue) const;
  /// False when the value did not reach the file.
  bool writeSetting(const QString& group, const QString& key, const QString& text);
  bool writeSettingInt(const QString& group, const QString& key, int value);

  /// The organisation of the wizard's system-wide settings.
  static QString organisationName();

  QTime timingStart() const { return mTimingStart; }
  QTime timingStop() const { return mTimingStop; }

 private:
  QFile* openLog(std::unique_ptr<QFile>& file, const QString& name);

  CWizardData* mpWizardData = nullptr;
  QString mSettingsGroup;
  QString mSettingsFile;
  QString mErrorText;
  QString mStartUrlParameter;
  QString mDataFolder;
  QString mLastPage;
  int mErrorCode = 0;
  int mErrorSubCode = 0;
  bool mDebugEnabled = false;
  bool mBenchmarkEnabled = false;
  QTime mTimingStart{0, 0};
  QTime mTimingStop{0, 0};
  std::unique_ptr<QFile> mBenchmarkFile;
  bool mNetworkStatusEnabled = false;
  std::unique_ptr<QFile> mNetworkStatusFile;
  int mConnectTimeout = 0;
};

}  // namespace vesk::enrolwise
