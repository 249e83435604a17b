// The wizard in the real browser: pages, handlers, typed fields, results,
// reactions to failed loads, and what is left behind.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/Validators.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "testbench/environment.h"
#include "testbench/http_server.h"
#include "testbench/process.h"
#include "wizard/InternalData.h"
#include "wizard/WebBrowser.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;
using vesk::testbench::Response;
using vesk::testbench::ScriptedHttpServer;

namespace {

QString tempRoot(const char* prefix) {
  return QString::fromStdString(vesk::testbench::TestHome::makeTempDir(prefix).string());
}

// Clicks into the element and types `text` as a user would.
void typeInto(QWebView* view, const QString& selector, const QString& text) {
  // findFirstElement() gives a null element when nothing matches. ASSERT_FALSE then leaves just
  // this helper, and the caller goes on to its next step.
  const QWebElement field = view->page()->mainFrame()->findFirstElement(selector);
  ASSERT_FALSE(field.isNull()) << selector.toStdString();
  // The click gives the field the focus, and keyClicks() depends on that because it sends the keys
  // to the view, not to an element. The element's position is used as a view position, which fits
  // while the page is not scrolled.
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, field.geometry().center());
  QTest::keyClicks(view, text);
}

// Fields have both an id, by which the tests click them, and a name, by which handlers read them
// inside the form "reg". Next is a plain link outside the form, so clicking it is a navigation and
// not a submit.
QString nameForm() {
  return QStringLiteral(
      "<form name=\"reg\"><input id=\"name\" name=\"name\" type=\"text\">"
      "<input id=\"email\" name=\"email\" type=\"text\"></form>"
      "<p id=\"error\"></p><a id=\"next\" href=\"Details.html\">Next</a>");
}

}  // namespace

// The run goes round Welcome.html twice: "1234" is refused and the page stays, then "Anna" is
// accepted, `details` takes over on Details.html, and its link to EWQuit.html ends the wizard.
TEST(Wizard, HandlerReadsTypedFieldsRefusesBadInputAndHandsOver) {
  const QString resources =
      writePages(tempRoot("pages"),
                 {{"Welcome.html", page("Welcome", nameForm())},
                  {"Details.html", page("Details", "<a id=\"done\" href=\"EWQuit.html\">Finish</a>")}});
  struct Seen {
    QStringList refused, accepted, loaded;
    QString version;
  } seen;
  // Counts the navigations to Details.html announced to `welcome`. It is still 0 when the load
  // callback types, which selects "1234" for the first try.
  int attempts = 0;

  auto* details = new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
    seen.loaded << pageNameFromUrl(url);
    QString title;
    h.mpContentController->pageTitle(title);
    seen.version = h.mpContentController->getInnerHtml(QStringLiteral("ver"), 0);
    later([&h] { clickOn(viewOf(h), QStringLiteral("#done")); });
  });
  auto* welcome = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString& url) {
        seen.loaded << pageNameFromUrl(url);
        later([&h, &attempts] {
          QWebView* view = viewOf(h);
          // First a name without a letter, then a good one.
          typeInto(view, QStringLiteral("#name"),
                   attempts == 0 ? QStringLiteral("1234") : QStringLiteral("Anna"));
          typeInto(view, QStringLiteral("#email"), QStringLiteral("anna@mail.example.com"));
          clickOn(view, QStringLiteral("#next"));
        });
      },
      [&](ScriptedHandler& h, const QString& url, bool& cancel) {
        // Other targets pass untouched, so the count and the checks concern just the step to
        // Details.html.
        if (pageNameFromUrl(url) != QLatin1String("Details.html")) return;
        ++attempts;
        const QString name =
            h.mpContentController->getElementValue(QStringLiteral("reg"), QStringLiteral("name"), 0);
        const QString email =
            h.mpContentController->getElementValue(QStringLiteral("reg"), QStringLiteral("email"), 0);
        if (!validators::isValidName(name) || !validators::isValidEmail(email)) {
          seen.refused << name;
          // Keeps the wizard on Welcome.html. The page is not loaded again, so the load callback
          // does not run a second time and the retyping has to be arranged here.
          cancel = true;
          // The fields must be emptied first, as typing adds to what is there: the name would
          // otherwise become a mix of "1234" and "Anna".
          h.mpContentController->setElementValue(QStringLiteral("reg"), QStringLiteral("name"), QString(), 0);
          h.mpContentController->setElementValue(QStringLiteral("reg"), QStringLiteral("email"), QString(),
                                                 0);
          h.mpContentController->setInnerText(QString(), QStringLiteral("error"),
                                              QStringLiteral("Please give your name."));
          // The page stays: type again.
          later([&h] {
            QWebView* view = viewOf(h);
            typeInto(view, QStringLiteral("#name"), QStringLiteral("Anna"));
            typeInto(view, QStringLiteral("#email"), QStringLiteral("anna@mail.example.com"));
            clickOn(view, QStringLiteral("#next"));
          });
          return;
        }
        seen.accepted << name << email;
        // Set only once the input is accepted; it makes `details` the handler of the page now
        // being loaded.
        h.redirectPage = details;
      });

  EXPECT_EQ(runWizard(resources, QStringLiteral("Welcome.html"), welcome, WizardDescription{}),
            WizardFinished);
  EXPECT_EQ(seen.refused, QStringList{QStringLiteral("1234")});
  EXPECT_EQ(seen.accepted, (QStringList{QStringLiteral("Anna"), QStringLiteral("anna@mail.example.com")}));
  // Welcome.html appears once, which shows that the refused step neither left the page nor
  // reloaded it.
  EXPECT_EQ(seen.loaded, (QStringList{QStringLiteral("Welcome.html"), QStringLiteral("Details.html")}));
  EXPECT_EQ(seen.version, QStringLiteral("ew08"));
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

// One page serves all the rows, but each run gets a new handler that closes the window with the
// row's code as soon as the page has loaded.
TEST(Wizard, EndsWithTheResultOfEachWayOfClosing) {
  const QString resources = writePages(tempRoot("pages"), {{"Closing.html", page("Closing", "")}});
  // The two numberings differ: done(1) gives 0, done(3) gives 1, done(7) gives 5. The codes 0, 2,
  // 9 and -1 have no result of their own and fall back to 3.
  struct Row {
    int dialogResult;
    int result;
  } rows[] = {{1, 0}, {3, 1}, {4, 2}, {5, 4}, {6, 6}, {7, 5}, {0, 3}, {2, 3}, {9, 3}, {-1, 3}};
  for (const Row& row : rows) {
    auto* handler = new ScriptedHandler([&row](ScriptedHandler& h, const QString&) {
      // The window pointer is copied because this local is gone when the deferred code runs. `row`
      // may stay a reference, since the array outlives the run.
      CPortalWnd* window = h.mpCPortalWnd;
      later([window, &row] { window->done(row.dialogResult); });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Closing.html"), handler, WizardDescription{}), row.result)
        << row.dialogResult;
  }
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

TEST(Wizard, CommandPagesEndTheWizardInAnyLetterCase) {
  // EWQuit.html is tried in three spellings, and its result depends on the stored error: 0
  // finishes, 10 gives WizardQuitWithError10 and 12 fails. The other three commands are tried with
  // no stored error.
  struct Row {
    const char* target;
    int storedError;
    int result;
  } rows[] = {{"EWQuit.html", 0, WizardFinished},
              {"ewquit.html", 10, WizardQuitWithError10},
              {"EWQUIT.html", 12, WizardFailed},
              {"EWFailure.html", 0, WizardFailed},
              {"EWcancelWithoutAsking.html", 0, WizardCancelled},
              {"EWRunNow.html", 0, WizardCancelled}};
  for (const Row& row : rows) {
    // Only Start.html is written. The link's target has no file, so the command has to be acted on
    // before anything is loaded.
    const QString resources = writePages(
        tempRoot("pages"),
        {{"Start.html",
          page("Start", QStringLiteral("<a id=\"go\" href=\"%1\">go</a>").arg(QLatin1String(row.target)))}});
    bool told = false;
    auto* handler = new ScriptedHandler(
        [&row](ScriptedHandler& h, const QString&) {
          // Must come before the click, because the result of EWQuit.html is worked out from the
          // stored error.
          h.mpCPortalWnd->setStoredError(row.storedError, 0, QString());
          later([&h] { clickOn(viewOf(h), QStringLiteral("#go")); });
        },
        [&told](ScriptedHandler&, const QString&, bool&) { told = true; });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), handler, WizardDescription{}), row.result)
        << row.target;
    EXPECT_FALSE(told) << "a command page reached the handler: " << row.target;
  }
}

TEST(Wizard, WithoutAStartHandlerThePageShowsAndCommandPagesWork) {
  // The page leaves for a command page by itself once it has loaded.
  const QString resources = writePages(
      tempRoot("pages"),
      {{"Start.html",
        page("Start", "<script>setTimeout(function() { location.href = 'EWFailure.html'; }, 0);</script>")}});
  EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), nullptr, WizardDescription{}), WizardFailed);
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

TEST(Wizard, MissingStartPageShowsOneMessageAndFails) {
  const QString resources = writePages(tempRoot("pages"), {});
  int boxes = 0;
  // The message box is modal and holds up runWizard(), but its event loop still fires this timer,
  // which can therefore answer the box from outside.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // The active modal widget may be something other than a message box, or null; the cast gives
    // null in both cases and the tick does nothing.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++boxes;
      EXPECT_TRUE(box->text().startsWith(QStringLiteral("File not found:"))) << box->text().toStdString();
      EXPECT_TRUE(box->text().endsWith(QStringLiteral("Webdepot/Absent.html")));
      // Closing the box in the same tick that counted it keeps a later tick from counting it
      // again, so `boxes` is the number of messages shown.
      box->accept();
    }
  });
  closer.start(20);
  EXPECT_EQ(runWizard(resources, QStringLiteral("Absent.html"), new CPlainPage, WizardDescription{}),
            WizardFailed);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(leftWorkingFolders(), QStringList());
  // With no system folder for the logs, the run made one in the home folder.
  EXPECT_TRUE(QFileInfo(QDir::homePath() + QStringLiteral("/Vesk")).isDir());
}

TEST(Wizard, FailedLoadsLeadToTheirReactionPages) {
  ScriptedHttpServer server;
  Response silent;
  // The server takes the request for this page but sends no answer, which is the case that has to
  // end in EWTimeout.html.
  silent.silent = true;
  server.route("GET", "/silent.html", silent);
  // Declared outside the loop so that the port it provides stays the same for the whole table.
  vesk::testbench::RefusingPort refusing;
  // Each row follows a link that cannot be loaded and names the reaction page to expect. The same
  // missing page leads to EWProcessingError.html when the internet counts as reachable and to
  // EWOffline.html when it does not. An errorCode of 0 means that the stored code is not checked.
  struct Row {
    QString target;
    bool reachable;  // whether the internet counts as reachable
    QString reaction;
    int errorCode;
    const char* report;  // what the error report says
  } rows[] = {
      {QStringLiteral("Missing.html"), true, QStringLiteral("EWProcessingError.html"), 0, "Navigation Error"},
      {QStringLiteral("Missing.html"), false, QStringLiteral("EWOffline.html"), 0, "Navigation Error"},
      // A network error and the engine's own refusal have numbers that never meet.
      {QStringLiteral("http://127.0.0.1:%1/x.html").arg(refusing.port()), true,
       QStringLiteral("EWProcessingError.html"), -1, "Navigation Error"},
      {QStringLiteral("http://127.0.0.1:25/x.html"), true, QStringLiteral("EWProcessingError.html"), -1103,
       "<ber:ErrorCode>-1103</ber:ErrorCode>"},
      {QString::fromStdString(server.url("/absent.html")), true, QStringLiteral("EWProcessingError.html"),
       404, "Navigation Error"},
      {QString::fromStdString(server.url("/silent.html")), true, QStringLiteral("EWTimeout.html"), 0,
       "Timeout"},
  };
  for (const Row& row : rows) {
    const QString resources = writePages(
        tempRoot("pages"),
        {{"Start.html", page("Start", QStringLiteral("<a id=\"go\" href=\"%1\">go</a>").arg(row.target))},
         {"EWProcessingError.html", page("Processing error", "")},
         {"EWTimeout.html", page("Time-out", "")},
         {"EWOffline.html", page("Offline", "")}});
    QString reached;
    int storedError = -1;
    QStringList startTold;
    bool toldBeforeItsPage = false;
    WizardDescription description;
    // Without the check, the reachability test finds no test host here.
    description.noInternetCheck = row.reachable;
    // A short connect timeout keeps the row with the silent page from holding up the run.
    description.connectTimeout = QStringLiteral("1");
    // The file from the row before has to go, or its text could satisfy the check of this one. The
    // name is relative, so it lies in the throw-away current folder.
    QFile::remove(QStringLiteral("EWBERReport.log"));
    // The wizard calls this to get a handler for a page that was given none, here the reaction
    // page. The captured locals belong to this turn of the loop and outlive runWizard().
    description.defaultHandler = [&] {
      return new ScriptedHandler(
          [&](ScriptedHandler& h, const QString& url) {
            // Records which page the default handler got and the error stored at that moment, then
            // closes the window normally, so WizardFinished is expected even though a load failed.
            reached = pageNameFromUrl(url);
            storedError = h.mpCPortalWnd->storedErrorCode();
            CPortalWnd* window = h.mpCPortalWnd;
            later([window] { window->done(1); });
          },
          // A handler hears of navigations only from its own loaded page.
          [&](ScriptedHandler& h, const QString&, bool&) {
            // Having no content controller means that the handler's own page is not loaded yet.
            if (!h.mpContentController) toldBeforeItsPage = true;
          });
    };
    auto* start = new ScriptedHandler(
        [](ScriptedHandler& h, const QString&) {
          later([&h] { clickOn(viewOf(h), QStringLiteral("#go")); });
        },
        [&](ScriptedHandler&, const QString& url, bool&) { startTold << pageNameFromUrl(url); });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), start, description), WizardFinished)
        << row.target.toStdString();
    EXPECT_EQ(reached, row.reaction) << row.target.toStdString();
    // The reaction page is announced to the handler of the page that failed, as
    // any navigation is; its own handler takes over after that.
    EXPECT_EQ(startTold.value(startTold.size() - 1), row.reaction) << row.target.toStdString();
    EXPECT_FALSE(toldBeforeItsPage) << row.target.toStdString();
    if (row.errorCode) {
      EXPECT_EQ(storedError, row.errorCode) << row.target.toStdString();
    }
    QFile report(QStringLiteral("EWBERReport.log"));
    // Without a report there is nothing to search, so the test ends here instead of going on to
    // the next row.
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << row.target.toStdString();
    const QByteArray reported = report.readAll();
    EXPECT_TRUE(reported.contains(row.report)) << reported.toStdString();
  }
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}
