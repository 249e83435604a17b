#pragma once
// The working data and services object of one wizard run: where the pages
// are, the run's private working folder, the product identity, the machine
// description, page opening and handler hand-over, and the reachability and
// proxy state that the network services fill in. Owned by the wizard window;
// UI thread only.
//
// The reachability test, proxy discovery, their support functions and the error report
// of the window are defined in network/; everything else in wizard/.
// Fields keep their documented names; where a getter has the same name the
// field carries the prefix m.

#include <QChar>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>

class QSettings;

namespace vesk::enrolwise {

class CInternalData;
class CPageHandler;
class CPortalWnd;
struct WizardDescription;

/// The wizard's caption in the run's language.
QString wizardCaption();

class CWizardData {
 public:
  CWizardData();
  ~CWizardData();
  CWizardData(const CWizardData&) = delete;
  CWizardData& operator=(const CWizardData&) = delete;

  /// Prepares a new run: clears the product identity (the suffix stays), the
  /// resource values, the interface table and noInternetCheck; locale "en_US";
  /// internetState -1. Working folder, machine, resource location and proxy
  /// fields stay.
  void reset();

  void setInternalData(CInternalData* data) { internalData = data; }
  CInternalData* internal() const { return internalData; }
  /// The application's pages and reactions; not owned, outlives the run.
  void setDescription(const WizardDescription* description) { mDescription = description; }
  const WizardDescription* description() const { return mDescription; }

  // Product identity.
  void setProductInfo(const QString& line, const QString& major, const QString& minor, const QString& build);
  void productInfo(QString& line, QString& major, QString& minor, QString& build) const;
  void setReleaseSuffix(QChar suffix) { mReleaseSuffix = suffix; }
  QChar releaseSuffix() const { return mReleaseSuffix; }
  /// Stores `path` for index 0 or 1; other indexes are ignored.
  void setProductResourceValue(int index, const QString& path);
  QString productResourceValue(int index) const;

  // Locale and folders.
  /// Empty gives "en_US"; the locale folder is the locale with "_" as "-".
  void setLocale(const QString& name);
  QString locale() const { return mLocale; }
  QString localeFolder() const { return mLocaleFolder; }
  /// Empty gives the default location; a location without "Webdepot/" is taken
  /// to end in a missing locale folder and falls back to en-US beside it.
  void setResourceLocation(const QString& path);
  QString resourceLocation() const { return mResourceLocation; }
  QString defaultResourceLocation() const;
  /// Reads the customer environment file of the all-users folder; true when it
  /// named a localized data location, which then becomes the resource location.
  bool localizedDataLocation();
  /// resourceLocation + "/" + name.
  QString resourceFilePath(const QString& name) const;
  /// The run's private working folder, ending with "/"; empty when it could not
  /// be created.
  QString workingFolder() const { return mWorkingFolder; }
  static bool fileExists(const QString& path);
  static void removeFile(const QString& name, const QString& folder);
  /// A new INI settings object over `path`; the caller owns it.
  static QSettings* createSettings(const QString& path);
  /// 0 usable, 1 unreadable, 2 not XML, 3 larger than 204800 bytes.
  static int loadXmlFile(const QString& path);

  // Pages and handlers.
  static bool isExitPage(const QString& pageName);
  /// Navigates the window's browser to the page, or shows "File not found:".
  void openWizardPage(const QString& pageName, CPortalWnd* window);
  /// Whether the application generates the page into the working folder.
  bool isGeneratedPage(const QString& pageName) const;
  /// Writes a generated page (0xFF 0xFE and UTF-16 little-endian): 0 written,
  /// 1 not (not a generated page, or the file cannot be written).
  int writeGeneratedPage(const QString& pageName, const QString& html);
  /// As openWizardPage; an exit page is reached through the placeholder page.
  void openWizardPageViaPlaceholder(const QString& pageName, CPortalWnd* window);
  /// Installs the handler's successor when it named one and deletes the handler.
  void switchToRedirectPage(CPageHandler* handler);
  /// The URL of a local page file with the query "?p=" + `parameter`, built so
  /// that any folder name (blanks, "#", "?", "%", letters outside ASCII) survives.
  static QString localPageUrl(const QString& file, const QString& parameter);
  /// The file URL of a page file; a relative path is taken from the current folder.
  static QUrl fileUrl(const QString& file);

  // Machine description.
  void getOSDescription();
  void getComputerName();
  QString osName() const { return mOsName; }
  QString osVersion() const { return mOsVersion; }
  QString processorName() const { return mProcessorName; }
  QString computerName() const { return mComputerName; }

  // Diagnostics files in the data folder: 0 written, 1 not opened.
  int writeDebugPage(const QString& pageText);
  int writeBenchmarkLine(int milliseconds, const QDateTime& when);

  // Page data script and text encodings.
  /// Writes the page data script into the working folder: 0, or 1 when the
  /// file cannot be opened.
  int writePageDataScript();
  static QString urlEncode(const QString& text);
  static QString escapeXml(const QString& text);
  static QString escapeJavaScript(const QString& text);
  static void stripWhitespace(QString& text);
  static QString codecName();
  static void insertAfter(QString& text, const QString& marker, const QString& insertion);

  // Reachability and proxy state (network/).
  /// True when the internet counts as reachable; may run a connection test
  /// under an invisible modal dialog.
  bool detectInternetConnection();
  /// Reads the user's proxy configuration once and installs Qt's application proxy.
  void discoverProxySettings();
  bool noInternetCheck() const { return mNoInternetCheck; }
  void setNoInternetCheck(bool on) { mNoInternetCheck = on; }
  static QString resolveHostAddress(const QString& text);
  static QStringList listGatewayAddresses();
  /// Appends an error report built from the product identity (network/).
  void logBackofficeError(const QString& serverUrl, const QString& errorCode, const QString& errorMessage);

  int internetState = -1;
  bool offlineFlag = false;
  QString discoveredProxyHost;
  int proxyMode = -1;
  bool proxyAnswered = false;
  /// Started when the last reachability test began (restarted at the end of a
  /// failed one); monotonic, so midnight and clock changes do not stop re-testing.
  QElapsedTimer lastTestTime;
  QHash<QString, int> interfaceTable;

 private:
  void createWorkingFolder();
  void removeWorkingFiles();
  void openPage(const QString& pageName, CPortalWnd* window, bool viaPlaceholder);
  QString writeScriptLines() const;
  /// Replaces the file with 0xFF 0xFE and `text` in UTF-16 little-endian, the
  /// form of every text file the wizard generates: 0 written, 1 not opened.
  static int writeUtf16File(const QString& path, const QString& text);

  CInternalData* internalData = nullptr;
  QString productLine;
  QString releaseMajor;
  QString releaseMinor;
  QString releaseBuild;
  QChar mReleaseSuffix;
  QHash<int, QString> productResourceValues;
  QString mLocale;
  QString mLocaleFolder;
  bool mNoInternetCheck = false;
  QString mWorkingFolder;
  QString mOsName;
  QString mProcessorName;
  QString mOsVersion;
  QString mComputerName;
  QString mResourceLocation;
  const WizardDescription* mDescription = nullptr;

  friend class CInternalData;
};

}  // namespace vesk::enrolwise
