/*
 * Supplies the network tests with a service directory running as a Python child process, with
 * timers that fill in the credential dialog, and with screenshots. The server tells its port on
 * its first output line; after that the tests steer and watch it through files in its temporary
 * folder. The prompt helpers must be called before the code that opens the dialog, since their
 * timer fires inside the dialog's own event loop. The caller has to keep the returned object,
 * because letting go of it cancels the answering.
 */
#include "network_test_support.h"

#include "network/SystemFolders.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vesk::enrolwise::nettest {
namespace fs = std::filesystem;

// A missing file and an empty one both give an empty string.
QString fileText(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Asking for an untrusted certificate implies https, even when the https option is off.
DirectoryServer::DirectoryServer(const Options& options) : https_(options.https || options.untrusted) {
  folder_ = testbench::TestHome::makeTempDir("directory");
  std::vector<std::string> argv = {"/usr/bin/python3", VESK_SERVICES_DIR "/service_directory.py",
                                   "--record",         (folder_ / "requests.jsonl").string(),
                                   "--mode-file",      (folder_ / "mode").string(),
                                   "--days",           std::to_string(options.days),
                                   "--encoding",       options.encoding,
                                   "--mode",           options.mode};
  for (const std::string& service : options.services) {
    argv.push_back("--service");
    argv.push_back(service);
  }
  if (https_) {
    // The certificate's host name must be the one in baseUrl, or even the issued certificate would
    // be refused for its name.
    const testbench::ServerCertificate certificate =
        options.untrusted ? testbench::CertificateAuthority::selfSigned({"directory.vesk.test"})
                          : testbench::CertificateAuthority::run().issue({"directory.vesk.test"});
    argv.insert(argv.end(), {"--cert", certificate.certificate.string(), "--key", certificate.key.string()});
  }
  testbench::ChildProcess::Options childOptions;
  childOptions.pipeStdout = true;
  process_ = std::make_unique<testbench::ChildProcess>(argv, childOptions);
  // Blocks until the server listens, so a constructed object can be used at once. The prefix has
  // 13 characters: "listening on 8443" gives port 8443.
  const auto line = process_->readLine(testbench::Milliseconds(60000));
  if (!line || line->rfind("listening on ", 0) != 0)
    throw std::runtime_error("service directory did not start");
  port_ = static_cast<unsigned short>(std::stoi(line->substr(13)));
}

DirectoryServer::~DirectoryServer() = default;

std::string DirectoryServer::baseUrl() const {
  return std::string(https_ ? "https" : "http") + "://directory.vesk.test:" + std::to_string(port_);
}

void DirectoryServer::setMode(const std::string& mode) {
  testbench::writeFile(folder_ / "mode", mode + "\n");
}

// Reads the whole record again on each call; before the first request the file may be missing,
// which gives an empty list.
std::vector<std::string> DirectoryServer::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(folder_ / "requests.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The count is the total since the server started, not the number of new requests.
bool DirectoryServer::waitForRequests(std::size_t count) const {
  return testbench::waitUntil([&] { return requests().size() >= count; }, testbench::Milliseconds(60000));
}

void takeScreenshot(const fs::path& path) {
  // The grab runs beside the event loop: the screenshot program talks to the
  // windows on the screen, ours among them, which must keep answering.
  QTest::qWait(100);
  // Atomic because the grabbing thread sets it while this one polls it.
  std::atomic<bool> done{false};
  std::thread grab([&] {
    fs::create_directories(path.parent_path());
    testbench::runProgram({"import", "-window", "root", path.string()}, testbench::Milliseconds(20000));
    done = true;
  });
  while (!done) QTest::qWait(20);
  // The thread refers to local variables here, so it must have ended before the function returns.
  grab.join();
}

namespace {

/// The credential dialog when it is open and waiting for an answer.
QDialog* openPrompt() {
  // With no modal widget, or one that is no dialog, the cast gives null.
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog || dialog->objectName() != QLatin1String("ProxyUserCrendential") || !dialog->isVisible())
    return nullptr;
  return dialog;
}

/// Types the answer into `dialog` with key events and presses OK or Cancel.
void answerPrompt(QDialog* dialog, const PromptAnswer& answer, PromptSeen& seen, const fs::path& screenshot,
                  testbench::Milliseconds linger) {
  // Everything is noted before the click, which may close the dialog, and the fields are checked
  // before anything is typed.
  seen.shown = true;
  seen.title = dialog->windowTitle();
  seen.serverLabel = dialog->findChild<QLabel*>(QStringLiteral("IDS_ProxyServerName"))->text();
  auto* userField = dialog->findChild<QLineEdit*>(QStringLiteral("IDS_UserName"));
  auto* passwordField = dialog->findChild<QLineEdit*>(QStringLiteral("IDS_Password"));
  seen.fieldsStartedEmpty = userField->text().isEmpty() && passwordField->text().isEmpty();
  QTest::keyClicks(userField, answer.user);
  QTest::keyClicks(passwordField, answer.password);
  if (!screenshot.empty() && qEnvironmentVariableIsSet("DISPLAY")) takeScreenshot(screenshot);
  if (linger.count() > 0) QTest::qWait(static_cast<int>(linger.count()));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QTest::mouseClick(buttons->button(answer.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                    Qt::LeftButton);
}

}  // namespace

std::shared_ptr<PromptSeen> answerNextPrompt(const QString& user, const QString& password, bool accept,
                                             const fs::path& screenshot, testbench::Milliseconds linger) {
  auto seen = std::make_shared<PromptSeen>();
  // Owned by the application, so that a prompt that never comes leaks nothing.
  // It stops when the caller lets go of what it sees: a later test's prompt in
  // the same process is not answered by an earlier test's wish.
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(20);
  // The timer's function holds only this weak pointer. If it used `seen` itself, it would keep the
  // object alive and never notice that the caller let go.
  const std::weak_ptr<PromptSeen> wanted = seen;
  QObject::connect(poll, &QTimer::timeout, [=] {
    const std::shared_ptr<PromptSeen> target = wanted.lock();
    QDialog* dialog = target ? openPrompt() : nullptr;
    if (target && !dialog) return;
    // Stopped before answering, because answerPrompt can run the event loop while it waits, and
    // another tick would then answer the same dialog again. deleteLater is needed as the timer is
    // still emitting its signal.
    poll->stop();
    poll->deleteLater();
    if (target) answerPrompt(dialog, {user, password, accept}, *target, screenshot, linger);
  });
  poll->start();
  return seen;
}

std::shared_ptr<std::vector<PromptSeen>> answerPrompts(const std::vector<PromptAnswer>& answers) {
  auto seen = std::make_shared<std::vector<PromptSeen>>();
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(20);
  // Shared, because the function's own copies are const. QPointer becomes null when the dialog is
  // destroyed, so a new dialog at the same address is not taken for the old one.
  auto answered = std::make_shared<QPointer<QDialog>>();
  const std::weak_ptr<std::vector<PromptSeen>> wanted = seen;
  QObject::connect(poll, &QTimer::timeout, [=] {
    const std::shared_ptr<std::vector<PromptSeen>> target = wanted.lock();
    if (!target) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    QDialog* dialog = openPrompt();
    // The dialog just answered may still be closing: each dialog gets one answer.
    if (!dialog || dialog == answered->data()) return;
    *answered = dialog;
    // The new entry also picks the answer: the first dialog makes the size 1 and gets answers[0],
    // the second gets answers[1].
    target->emplace_back();
    answerPrompt(dialog, answers[target->size() - 1], target->back(), {}, testbench::Milliseconds(0));
    if (target->size() == answers.size()) {
      poll->stop();
      poll->deleteLater();
    }
  });
  // Without answers the timer must not run, as the first dialog would read past the end of the
  // list.
  if (!answers.empty()) poll->start();
  return seen;
}

fs::path screenshotPath(const std::string& name) { return fs::path(VESK_SCREENSHOT_DIR) / name; }

fs::path makeSystemSettingsFolder() {
  // The code under test names the folder; one that already exists is fine.
  const fs::path folder = systemSettingsFolder().toStdString();
  fs::create_directories(folder);
  return folder;
}

}  // namespace vesk::enrolwise::nettest
