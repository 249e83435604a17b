// What page handlers ask of the browser widget: key routing with real key
// presses, printing, refreshing, resizing the view and handing a mail over.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <csignal>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "platform/foreground_window.h"
#include "testbench/environment.h"
#include "testbench/process.h"
#include "wizard/WebBrowser.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;
using vesk::testbench::Milliseconds;

namespace {

QString tempRoot(const char* prefix) {
  return QString::fromStdString(vesk::testbench::TestHome::makeTempDir(prefix).string());
}

// The cast is unchecked, so it holds only while the window's browser widget really is a
// CWinBrowserWidget. mpCPortalWnd must already be set, as it is by the time the load callbacks
// below run.
CWinBrowserWidget* browserOf(CPageHandler& handler) {
  return static_cast<CWinBrowserWidget*>(handler.mpCPortalWnd->browserWidget());
}

// Keys go through xdotool and the display server, unlike QTest events, so they take the whole
// route a user's keys take. ASSERT_TRUE leaves just this helper: after a failed press the caller
// carries on.
void press(const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  ASSERT_TRUE(vesk::testbench::runProgram(argv, Milliseconds(10000)).succeeded());
}

// Calls `check` from the event loop until it is true, then `then`.
void whenTrue(QObject* context, std::function<bool()> check, std::function<void()> then) {
  // Being a child of `context`, the timer dies with it, so neither callback runs on a window that
  // is gone. There is no time limit here; a caller that needs one sets its own.
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, [poll, check, then] {
    if (!check()) return;
    // Stop before `then`, which may run an event loop of its own in which another tick would call
    // `then` a second time. deleteLater() is needed because this lambda belongs to the timer's
    // connection and is still running.
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start(10);
}

}  // namespace

TEST(BrowserKeys, RoutingRuleKeepsArrowsAndBackspaceDownFromTheWholeHandling) {
  CWinBrowserWidget widget;
  const CWinWebBrowserControl& control = *widget.view();
  // The rows mark out the rule. Messages 0x100 to 0x109 can be true, with 0x0FF and 0x10A just
  // outside. Keycodes 0x25 to 0x28 give false even inside that range. 0x08 gives false with 0x100
  // but true with 0x101 and 0x102.
  struct Case {
    int message, keycode;
    bool whole;
  } cases[] = {
      {0x100, 'A', true},   {0x101, 'A', true},   {0x102, 'a', true},   {0x104, 0x73, true},
      {0x109, 0x0D, true},  {0x100, 0x08, false}, {0x101, 0x08, true},  {0x102, 0x08, true},
      {0x100, 0x25, false}, {0x101, 0x26, false}, {0x104, 0x27, false}, {0x109, 0x28, false},
      {0x0FF, 'A', false},  {0x10A, 'A', false},  {0x200, 0x08, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control.translateKeyEvent(c.message, c.keycode), c.whole) << c.message << " " << c.keycode;

  // The second half checks the step before the rule: turning a Qt event into the two numbers. A
  // Backspace press becomes 0x100 and 0x08, which is the pair the table holds back.
  const QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  const QKeyEvent altLeft(QEvent::KeyRelease, Qt::Key_Left, Qt::AltModifier);
  // The event carries the text "q", yet the keycode has to be the capital 'Q': it names the key,
  // not the typed character.
  const QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
  EXPECT_EQ(CWinWebBrowserControl::keyMessage(backspace), 0x100);
  EXPECT_EQ(CWinWebBrowserControl::keyCode(backspace), 0x08);
  EXPECT_EQ(CWinWebBrowserControl::keyMessage(altLeft), 0x105);
  EXPECT_EQ(CWinWebBrowserControl::keyCode(altLeft), 0x25);
  EXPECT_EQ(CWinWebBrowserControl::keyCode(letter), 'Q');
}

// The first page exists so that there is a history to step back to. Its link leads to Second.html,
// where `second` takes over, presses the keys and waits for their effect. A key that went back
// would show up in `left`, in `secondLoads` or in the final address.
TEST(BrowserKeys, KeysReachThePageButNeverTakeTheWizardBack) {
  // The script appends the keyCode of each keydown and a space to the "log" paragraph, so the
  // order of the keys can be read back as text.
  const QString keyLog = QStringLiteral(
      "<input id=\"field\" name=\"field\"><p id=\"log\"></p>"
      "<script>document.addEventListener('keydown', function (e) {"
      "var log = document.getElementById('log'); log.textContent += e.keyCode + ' '; });</script>");
  const QString resources = writePages(
      tempRoot("pages"), {{"First.html", page("First", "<a id=\"next\" href=\"Second.html\">next</a>")},
                          {"Second.html", page("Second", keyLog)}});
  QStringList left;
  int secondLoads = 0;
  QString typed, seen, shownAtEnd;
  auto* second = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        // A repeated load is counted but does not press the keys again, so the check on
        // secondLoads reports it without a second round mixed in.
        if (++secondLoads > 1) return;
        CWinBrowserWidget* browser = browserOf(h);
        CPortalWnd* window = h.mpCPortalWnd;
        // `browser` and `window` are copied because they are locals of the load callback, which
        // has returned when this runs. `h` refers to the handler object itself and may be captured
        // by reference.
        later([&, browser, window] {
          QWebView* view = browser->view();
          // xdotool sends keys to the active window. With --sync it waits until the activation has
          // happened, otherwise the first keys could go elsewhere.
          press({"windowactivate", "--sync", std::to_string(window->winId())});
          // Outside any field: Backspace and Alt+Left, the keys that step back.
          QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                            QPoint(view->width() / 2, view->height() - 20));
          press({"key", "BackSpace", "alt+Left", "Left"});
          const QWebElement field = view->page()->mainFrame()->findFirstElement(QStringLiteral("#field"));
          QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, field.geometry().center());
          // Typing "abc" and then Backspace must leave "ab": inside a field the key still has to
          // delete a character, although it may not step back in the history.
          press({"type", "abc"});
          press({"key", "BackSpace"});
          whenTrue(
              window,
              [&h] {
                return h.mpContentController &&
                       h.mpContentController->getElementValue(QString(), QStringLiteral("field"), 0) ==
                           QLatin1String("ab");
              },
              [&, window, view] {
                // Everything is read before done(1), while the page and its content controller
                // still exist.
                typed = h.mpContentController->getElementValue(QString(), QStringLiteral("field"), 0);
                seen = h.mpContentController->getInnerHtml(QStringLiteral("log"), 0);
                shownAtEnd = pageNameFromUrl(view->url().toString());
                window->done(1);
              });
          // The limit for the poll above. If the field does not become "ab" within 20 seconds,
          // done(3) ends the wizard with a result other than WizardFinished, so the run fails
          // instead of hanging. With `window` as context, the shot is dropped if the window is
          // destroyed first.
          QTimer::singleShot(20000, window, [window] { window->done(3); });
        });
      },
      [&](ScriptedHandler&, const QString& url, bool&) { left << pageNameFromUrl(url); });
  // Clicks the link once the page is loaded, then names `second` as the handler of the page being
  // navigated to.
  auto* first = new ScriptedHandler(
      [](ScriptedHandler& h, const QString&) {
        CWinBrowserWidget* browser = browserOf(h);
        later([browser] {
          QWebView* view = browser->view();
          const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("#next"));
          QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link.geometry().center());
        });
      },
      [&](ScriptedHandler& h, const QString&, bool&) { h.redirectPage = second; });

  EXPECT_EQ(runWizard(resources, QStringLiteral("First.html"), first, WizardDescription{}), WizardFinished);
  EXPECT_EQ(typed, QStringLiteral("ab"));
  // Every key reached the page: Backspace 8, Alt 18, Left 37, a 65.
  EXPECT_TRUE(seen.startsWith(QStringLiteral("8 18 37 37 65 66 67 8"))) << seen.toStdString();
  EXPECT_EQ(left, QStringList()) << "a key took the wizard away from its page";
  EXPECT_EQ(secondLoads, 1);
  EXPECT_EQ(shownAtEnd, QStringLiteral("Second.html"));
}

TEST(BrowserPrint, ThePrintPagePrintsWhatIsShownAndStays) {
  const QString resources = writePages(
      tempRoot("pages"),
      {{"Invoice.html", page("Invoice", "<p>Total 42</p><a id=\"print\" href=\"EWPrint.html\">print</a>")}});
  const QString output = tempRoot("print") + QStringLiteral("/out.pdf");
  int loads = 0;
  bool told = false;
  auto* handler = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        // Counts loads of Invoice.html; it must stay at 1, since printing is not meant to leave or
        // reload the page.
        ++loads;
        CWinBrowserWidget* browser = browserOf(h);
        CPortalWnd* window = h.mpCPortalWnd;
        // The print dialog is answered as a user printing to a file would.
        whenTrue(
            window, [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
            [&output, window] {
              // Format and file name must be set before done(), because that ends the dialog and
              // lets the printing go ahead with this printer.
              auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
              dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
              dialog->printer()->setOutputFileName(output);
              dialog->done(QDialog::Accepted);
              // Put off with later() so that the code that opened the dialog can go on before the
              // window closes.
              later([window] { window->done(1); });
            });
        // The click comes after the poll is started. The dialog is modal and may keep the click
        // from returning, but the poll's timer goes on firing in the dialog's event loop.
        later([browser] {
          QWebView* view = browser->view();
          const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("#print"));
          QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link.geometry().center());
        });
      },
      [&](ScriptedHandler&, const QString&, bool&) { told = true; });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Invoice.html"), handler, WizardDescription{}),
            WizardFinished);
  // The link to EWPrint.html is taken as a command, so the page's handler must not hear of a
  // navigation.
  EXPECT_FALSE(told);
  EXPECT_EQ(loads, 1);
  QFile pdf(output);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // A PDF starts with this signature. The size check after it rules out a file with little more
  // than a header.
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  EXPECT_GT(pdf.size(), 1000);

  // Before any page there is nothing to print.
  CWinBrowserWidget empty;
  EXPECT_FALSE(empty.print());
}

// The page writes a random number into itself on each load, so two different numbers show that the
// script ran again and the page was not merely redrawn.
TEST(BrowserPage, RefreshLoadsThePageAgainAndResizeSizesTheViewAlone) {
  const QString resources =
      writePages(tempRoot("pages"),
                 {{"LivePage.html", page("LivePage",
                                         "<p id=\"n\"></p><script>document.getElementById('n').textContent ="
                                         " String(Math.random());</script>")}});
  QStringList numbers, names;
  QSize viewSize, widgetBefore, widgetAfter;
  auto* handler = new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
    names << pageNameFromUrl(url);
    numbers << h.mpContentController->getInnerHtml(QStringLiteral("n"), 0);
    CWinBrowserWidget* browser = browserOf(h);
    CPortalWnd* window = h.mpCPortalWnd;
    // The same handler is called for both loads. The first asks for the refresh, the second
    // measures and ends the wizard.
    if (numbers.size() == 1) {
      later([browser] { browser->refresh(); });
      return;
    }
    later([&, browser, window] {
      widgetBefore = browser->size();
      // On this widget resize() sets the size of the inner view. The widget's own size is taken
      // before and after to show that it stays as it was.
      browser->resize(300, 200);
      viewSize = browser->view()->size();
      widgetAfter = browser->size();
      window->done(1);
    });
  });
  EXPECT_EQ(runWizard(resources, QStringLiteral("LivePage.html"), handler, WizardDescription{}),
            WizardFinished);
  // Must be an ASSERT, because the lines below index both entries.
  ASSERT_EQ(numbers.size(), 2);
  EXPECT_EQ(names, (QStringList{QStringLiteral("LivePage.html"), QStringLiteral("LivePage.html")}));
  EXPECT_NE(numbers[0], numbers[1]);
  // An empty text would also differ from the first number, so the inequality alone does not show
  // that the script ran.
  EXPECT_FALSE(numbers[1].isEmpty());
  EXPECT_EQ(viewSize, QSize(300, 200));
  EXPECT_EQ(widgetAfter, widgetBefore);
}

namespace {

// A mail program on PATH that records the arguments it was started with.
class RecordingMailProgram {
 public:
  /// `then`: what the program does after recording, before it exits.
  explicit RecordingMailProgram(int exitCode = 0, const QString& then = {}) {
    const QString bin = tempRoot("bin");
    mRecord = bin + QStringLiteral("/arguments");
    QFile script(bin + QStringLiteral("/xdg-email"));
    script.open(QIODevice::WriteOnly);
    // arg() replaces the lowest numbered marker first, so the calls fill %1, %2 and %3 in that
    // order although %3 stands before %2 in the script. The %s of printf has no number and is left
    // alone.
    script.write(
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n%3\nexit %2\n")
            .arg(mRecord)
            .arg(exitCode)
            .arg(then)
            .toUtf8());
    // Without the execute bit the script could not be started. The QFile closes it at the end of
    // the constructor, before a test can run it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mOldPath = qgetenv("PATH");
    // The folder goes in front so that this xdg-email is found first. The old entries stay, as the
    // script may need tools such as dirname and sleep.
    qputenv("PATH", bin.toUtf8() + ':' + mOldPath);
  }
  // Puts back the PATH found at construction, so objects that overlap must be destroyed in reverse
  // order.
  ~RecordingMailProgram() { qputenv("PATH", mOldPath); }
  // Gives one entry per recorded line: an argument with a line break becomes two entries, and an
  // empty argument is lost. A missing record, as when the program was not started, gives an empty
  // list.
  QStringList arguments() const {
    QFile file(mRecord);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Needed between two mails, because the script appends to the record.
  void clear() const { QFile::remove(mRecord); }
  QString folder() const { return QFileInfo(mRecord).absolutePath(); }

 private:
  QString mRecord;
  QByteArray mOldPath;
};

}  // namespace

TEST(BrowserMail, AMailReachesTheMailProgramWithItsTexts) {
  RecordingMailProgram program;
  CWinBrowserWidget widget;
  const QString attachment = tempRoot("mail") + QStringLiteral("/report.txt");
  // The temporary QFile creates an empty file and closes it at the end of the statement, so the
  // attachment exists on disk.
  QFile(attachment).open(QIODevice::WriteOnly);
  // The literal is split because a hex escape takes as many hex digits as follow: the "c" of
  // "ckfrage" would otherwise be read as part of \xbc.
  const QString subject = QString::fromUtf8(
      "R\xc3\xbc"
      "ckfrage");
  EXPECT_EQ(widget.sendMail(QStringLiteral("anna@example.com"), subject, QStringLiteral("Line one\nline two"),
                            attachment),
            0);
  // The two-line body appears as two entries because the record is split at line breaks.
  EXPECT_EQ(program.arguments(), (QStringList{"--utf8", "--subject", subject, "--body", "Line one",
                                              "line two", "--attach", attachment, "anna@example.com"}));

  // Without a recipient the user addresses the mail in the mail program.
  program.clear();
  EXPECT_EQ(widget.sendMail(QString(), QStringLiteral("s"), QString(), QString()), 0);
  // Empty texts leave out their options altogether: no --body, no --attach and no address at the
  // end.
  EXPECT_EQ(program.arguments(), (QStringList{"--utf8", "--subject", "s"}));

  // Refused before the program is started.
  program.clear();
  EXPECT_EQ(
      widget.sendMail(QStringLiteral("a@b"), QStringLiteral("s"), QString(), QStringLiteral("bare.txt")), 11);
  // The "ü" of the first mail goes through, while this Cyrillic letter is refused with a code of
  // its own.
  EXPECT_EQ(widget.sendMail(QStringLiteral("a@b"), QString::fromUtf8("\xd0\x96"), QString(), QString()),
            1011);
  // An address with a leading dash could be read as an option by the mail program. The result is
  // the same 1000 as for a failed program, so the empty record below is what shows that nothing
  // was started.
  EXPECT_EQ(widget.sendMail(QStringLiteral("-x@b"), QStringLiteral("s"), QString(), QString()), 1000);
  EXPECT_EQ(program.arguments(), QStringList());
}

// A mail program that was not running yet stays in the foreground with its
// composer until the user sends: the mail has been handed over, the window
// goes on drawing meanwhile, and the composer is never ended.
TEST(BrowserMail, AComposerThatStaysOpenHasTheMailAndIsLeftOpen) {
  // The shell writes its process id next to the script, then exec turns that same process into
  // sleep. The id in the file is therefore that of the composer that stays open.
  RecordingMailProgram program(0, QStringLiteral("echo $$ > \"$(dirname \"$0\")/composer\"; exec sleep 60"));
  CWinBrowserWidget widget;
  int timerRuns = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] { ++timerRuns; });
  ticks.start(50);
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(widget.sendMail(QStringLiteral("a@b"), QStringLiteral("s"), QStringLiteral("b"), QString()), 0);
  // The composer sleeps for 60 seconds, so returning within 5 shows that sendMail() does not wait
  // for it to end.
  EXPECT_LT(took.elapsed(), 5000);
  // More than 5 ticks of 50 ms mean that events were handled for roughly 300 ms while sendMail()
  // was running.
  EXPECT_GT(timerRuns, 5) << "the window's events waited for the mail program";
  QFile pidFile(program.folder() + QStringLiteral("/composer"));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  const qint64 composer = pidFile.readAll().trimmed().toLongLong();
  // toLongLong() gives 0 for text that is no number. That must stop here, since kill with 0 would
  // hit the whole process group of the tests.
  ASSERT_GT(composer, 0);
  // Leaves some time in which a late end of the composer would show.
  QThread::msleep(300);
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(composer))) << "the composer was ended";
  // The composer outlives the call, so the test ends it itself instead of leaving it for the rest
  // of its 60 seconds.
  vesk::testbench::runProgram({"kill", "-9", std::to_string(composer)});
}

TEST(BrowserMail, AHostThatIgnoresChildSignalsHearsWhetherTheMailWasHandedOver) {
  // With SIGCHLD ignored, the system discards the exit status of ended children and waitpid()
  // cannot report it. Success and failure must still be told apart: exit code 0 gives 0, exit code
  // 4 gives 1000.
  void (*previous)(int) = std::signal(SIGCHLD, SIG_IGN);
  CWinBrowserWidget widget;
  {
    RecordingMailProgram program(0);
    EXPECT_EQ(widget.sendMail(QStringLiteral("a@b"), QStringLiteral("s"), QString(), QString()), 0);
  }
  {
    RecordingMailProgram program(4);
    EXPECT_EQ(widget.sendMail(QStringLiteral("a@b"), QStringLiteral("s"), QString(), QString()), 1000);
  }
  // The setting belongs to the whole process, so it is put back for the tests that follow.
  std::signal(SIGCHLD, previous);
}

TEST(BrowserMail, AMailProgramThatFailsIsReported) {
  RecordingMailProgram program(3);
  CWinBrowserWidget widget;
  EXPECT_EQ(widget.sendMail(QStringLiteral("a@b"), QStringLiteral("s"), QStringLiteral("b"), QString()),
            1000);
  // The record shows that the program did run, so the 1000 comes from its exit code 3 and not from
  // an early refusal, which can give the same number.
  EXPECT_FALSE(program.arguments().isEmpty());
}
