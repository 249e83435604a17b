#pragma once
// What the network half's tests share: the service directory stand-in,
// answering the credential prompt with real key events, reading files.

#include <testbench/testbench.h>

#include <QString>

#include <ostream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vesk::enrolwise::nettest {

/// The UTF-8 text of a file, empty when it cannot be read.
QString fileText(const std::filesystem::path& path);

/// tests/support/services/service_directory.py, run by the test.
class DirectoryServer {
 public:
  struct Options {
    bool https = false;      ///< with a certificate the run's authority issued
    bool untrusted = false;  ///< with a self-signed certificate instead
    std::vector<std::string> services = {"ENROL_SERVER_V1=https://enrol.vesk.test/enrol",
                                         "BER_SERVER_V1=https://ber.vesk.test/report"};
    int days = 30;
    std::string encoding = "UTF-8";
    std::string mode = "ok";
  };
  explicit DirectoryServer(const Options& options);
  DirectoryServer() : DirectoryServer(Options{}) {}
  ~DirectoryServer();

  /// "http(s)://directory.vesk.test:PORT"
  std::string baseUrl() const;
  /// Changes the answer from the next request on.
  void setMode(const std::string& mode);
  /// The JSON lines of the requests received so far.
  std::vector<std::string> requests() const;
  bool waitForRequests(std::size_t count) const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<testbench::ChildProcess> process_;
  unsigned short port_ = 0;
  bool https_ = false;
};

/// What answerNextPrompt() saw of the credential dialog.
struct PromptSeen {
  bool shown = false;
  QString title;
  QString serverLabel;
  bool fieldsStartedEmpty = false;  ///< both fields were empty when the dialog opened
};

/// What to type into one credential dialog, and whether to press OK.
struct PromptAnswer {
  QString user;
  QString password;
  bool accept = true;
};

/// Waits, from the event loop, for the credential dialog to open; then types
/// `user` and `password` into it with key events and presses OK (or Cancel).
/// With `screenshot` set, a PNG of the screen with the dialog is written there.
/// The returned object is filled in when the dialog has been answered.
/// With `linger`, the dialog stays open that long before it is answered.
/// Waiting ends when the returned object is no longer held.
std::shared_ptr<PromptSeen> answerNextPrompt(const QString& user, const QString& password, bool accept = true,
                                             const std::filesystem::path& screenshot = {},
                                             testbench::Milliseconds linger = testbench::Milliseconds(0));

/// Answers the next credential dialogs in turn, one answer each. The returned
/// list holds what was seen of each dialog answered so far; waiting ends when
/// it is no longer held.
std::shared_ptr<std::vector<PromptSeen>> answerPrompts(const std::vector<PromptAnswer>& answers);

/// Writes a PNG of the screen to `path` while the event loop keeps running.
void takeScreenshot(const std::filesystem::path& path);

/// Where the tests leave their screenshots: <build>/screenshots/<name>.
std::filesystem::path screenshotPath(const std::string& name);

/// The system-wide settings folder of the wizard library, created.
std::filesystem::path makeSystemSettingsFolder();

}  // namespace vesk::enrolwise::nettest

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE
