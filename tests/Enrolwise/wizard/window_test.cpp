// The window's own rules: the cancel question, the close button and its
// table, Escape, the translated caption, and which navigations reach the
// handler and the connect timer.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "testbench/environment.h"
#include "wizard/WebBrowser.h"
#include "wizard/WizardData.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;

namespace {

QString root() { return QString::fromStdString(vesk::testbench::TestHome::makeTempDir("pages").string()); }

// Answers the next question box with `button` once it is shown.
void answerQuestion(QMessageBox::StandardButton button, int* asked) {
  // The box runs its own event loop and blocks the code whose click opened it, so nothing after
  // that click could answer it. A timer still fires inside that nested loop, which is why callers
  // must start this helper before they click.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, button, asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no modal widget, or one of another class, the cast gives null and the next tick looks
    // again 10 ms later.
    if (!box) return;
    ++*asked;
    // Stopping comes before the click, so that one call answers one box and adds exactly one to
    // the counter. The timer goes by deleteLater because its own signal is still being delivered
    // here.
    poll->stop();
    poll->deleteLater();
    box->button(button)->click();
  });
  poll->start(10);
}

}  // namespace

TEST(WizardWindow, CancelAsksAndNoKeepsThePage) {
  const QString resources =
      writePages(root(), {{"Start.html", page("Start", "<a id=\"cancel\" href=\"EWcancel.html\">x</a>")}});
  int asked = 0;
  int loads = 0;
  bool told = false;
  // Both functions hold the locals by reference. That works because runWizard returns only when
  // the wizard has ended, so the counters outlive the callbacks made during the run.
  auto* handler = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        ++loads;
        CPortalWnd* window = h.mpCPortalWnd;
        // No first: the wizard stays; then Yes: it ends as cancelled.
        later([window, &asked] {
          answerQuestion(QMessageBox::No, &asked);
          clickOn(viewOf(window), QStringLiteral("#cancel"));
          // The second click waits for an event of its own, so the first click and its question
          // are over before the next poll starts.
          later([window, &asked] {
            answerQuestion(QMessageBox::Yes, &asked);
            clickOn(viewOf(window), QStringLiteral("#cancel"));
          });
        });
      },
      [&](ScriptedHandler&, const QString&, bool&) { told = true; });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), handler, WizardDescription{}),
            WizardCancelled);
  // No raises the counter to 1 and leaves the window open for the second click; Yes raises it to 2
  // and ends the run. The page loaded once, so refusing did not reload it.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(loads, 1);
  // The leaving function would set this flag for a navigation reported to the handler. Neither
  // click on the cancel link does so.
  EXPECT_FALSE(told);
}

TEST(WizardWindow, EscapeDoesNothingAndTheCloseButtonFollowsTheCloseTable) {
  // With an empty table, closing counts as cancelling. An entry for the page shown replaces that
  // result, here by 6. The third row differs only in the case of its first letter and finds
  // nothing, so names in the table are compared case-sensitively.
  struct Row {
    QHash<QString, int> table;
    int result;
  } rows[] = {{{}, WizardCancelled},
              {{{QStringLiteral("Welcome.html"), 6}}, WizardHandlerResult6},
              {{{QStringLiteral("welcome.html"), 6}}, WizardCancelled}};
  for (const Row& row : rows) {
    const QString resources = writePages(root(), {{"Welcome.html", page("Welcome", "")}});
    WizardDescription description;
    description.closeTable = row.table;
    auto* handler = new ScriptedHandler([](ScriptedHandler& h, const QString&) {
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] {
        // In a plain QDialog Escape rejects and hides the dialog. Checking visibility before
        // close() proves that the result comes from the close and not from the key.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        window->close();
      });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Welcome.html"), handler, description), row.result);
  }
}

TEST(WizardWindow, CaptionComesFromTheRunsTranslation) {
  const QString resources = writePages(root(), {{"Start.html", page("Start", "")}}, QStringLiteral("de-DE"));
  // The translation lies in the locale's folder, beside Webdepot and not in it, and must be there
  // before the run starts.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VESK_WIZARD_QM), resources + QStringLiteral("/Enrolwise.qm")));
  QString caption;
  auto* handler = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    // The caption has to be copied while the window is up, since runWizard returns only after the
    // window has ended.
    caption = h.mpCPortalWnd->windowTitle();
    CPortalWnd* window = h.mpCPortalWnd;
    // The window is ended from a later event, not from within the handler's own load callback.
    // Code 1 comes back from the run as WizardFinished.
    later([window] { window->done(1); });
  });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), handler, WizardDescription{}, -1,
                      QStringLiteral("de_DE")),
            WizardFinished);
  EXPECT_EQ(caption, QString::fromUtf8("Vesk-Einrichtung"));
  // Without a translation the source text stays.
  QFile::remove(resources + QStringLiteral("/Enrolwise.qm"));
  // This run also takes the default locale en_US, although its pages still lie in the de-DE
  // folder.
  auto* english = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    caption = h.mpCPortalWnd->windowTitle();
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  runWizard(resources, QStringLiteral("Start.html"), english, WizardDescription{});
  EXPECT_EQ(caption, QStringLiteral("Vesk Setup"));
  // The deployment sets its own caption.
  qputenv("VESK_WIZARD_CAPTION", "Tarnwick Registration");
  auto* custom = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    caption = h.mpCPortalWnd->windowTitle();
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  runWizard(resources, QStringLiteral("Start.html"), custom, WizardDescription{});
  // The variable belongs to the whole process, so it is removed straight after the run; otherwise
  // later windows would show this caption too.
  qunsetenv("VESK_WIZARD_CAPTION");
  EXPECT_EQ(caption, QStringLiteral("Tarnwick Registration"));
}

TEST(WizardWindow, TheIconComesFromThePagesFolderWhenItIsThere) {
  const QString resources = writePages(root(), {{"Start.html", page("Start", "")}});
  const QString iconFile = resources + QStringLiteral("/Webdepot/QOR.png");
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  // The order matters: the first round writes the icon, and the second removes that same file
  // before it runs.
  for (const bool present : {true, false}) {
    if (present)
      ASSERT_TRUE(image.save(iconFile));
    else
      QFile::remove(iconFile);
    QList<QSize> sizes;
    auto* handler = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
      // An icon made from the 16 by 16 file lists exactly that size, and a null icon lists none.
      // An empty list therefore also shows that no other icon takes the file's place.
      sizes = h.mpCPortalWnd->windowIcon().availableSizes();
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] { window->done(1); });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), handler, WizardDescription{}),
              WizardFinished);
    EXPECT_EQ(sizes, present ? QList<QSize>{QSize(16, 16)} : QList<QSize>{}) << present;
  }
}

TEST(WizardWindow, TheCancelQuestionSpeaksTheRunsLanguage) {
  // The German question is split after its second escape because the next letter, c, is a hex
  // digit and would be read as part of that escape.
  struct Row {
    const char* locale;
    const char* folder;
    QString question, yes;
  } rows[] = {
      {"en_US", "en-US", QStringLiteral("Do you want to cancel the wizard?"), QStringLiteral("&Yes")},
      {"de_DE", "de-DE",
       QString::fromUtf8("M\xc3\xb6"
                         "chten Sie den Assistenten abbrechen?"),
       QStringLiteral("&Ja")},
  };
  for (const Row& row : rows) {
    const QString resources =
        writePages(root(), {{"Start.html", page("Start", "<a id=\"cancel\" href=\"EWcancel.html\">x</a>")}},
                   QLatin1String(row.folder));
    // The resource folder of a locale holds that locale's translation.
    if (QLatin1String(row.locale) == QLatin1String("de_DE")) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(VESK_WIZARD_QM), resources + QStringLiteral("/Enrolwise.qm")));
    }
    QString question, yes;
    auto* handler = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
      CPortalWnd* window = h.mpCPortalWnd;
      later([window, &question, &yes] {
        // answerQuestion does not fit here, because the texts must be read while the box is open.
        // The window is the timer's parent and so destroys it at the latest when it goes itself.
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, [poll, &question, &yes] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (!box) return;
          poll->stop();
          question = box->text();
          yes = box->button(QMessageBox::Yes)->text();
          box->button(QMessageBox::Yes)->click();
        });
        poll->start(10);
        clickOn(viewOf(window), QStringLiteral("#cancel"));
      });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), handler, WizardDescription{}, -1,
                        QLatin1String(row.locale)),
              WizardCancelled);
    EXPECT_EQ(question, row.question) << row.locale;
    EXPECT_EQ(yes, row.yes) << row.locale;
  }
}

TEST(WizardWindow, BrowserPagesAndHistoryStepsPassTheHandlerByAndRemoteLoadsAreTimed) {
  const WizardDescription description;
  CPortalWnd window(description);
  window.wizardData()->setNoInternetCheck(true);
  QStringList told;
  // The handler refuses every page it is told of.
  window.installHandler(new ScriptedHandler({}, [&told](ScriptedHandler&, const QString& url, bool& cancel) {
    told << url;
    cancel = true;
  }));
  // The order of the rows is part of the check: the first leaves the connect timer running, so the
  // second can show it being stopped. The upper-case scheme of the first shows that case does not
  // matter there. As the handler refuses what it hears of, "cancelled" equals "told" in each row.
  struct Row {
    const char* url;
    bool told, cancelled, timed;
  } rows[] = {
      {"HTTPS://www.vesk.test/Remote.html", true, true, true},  // refused, and still timed
      {"res://ieframe.dll/navcancl.htm", false, false, false},  // stops the timer, reaches nobody
      {"javascript:history.go(-1)", false, false, false},
      {"file:///pages/Webdepot/Next.html", true, true, false},
  };
  for (const Row& row : rows) {
    told.clear();
    bool cancel = false;
    window.OnBeforeNavigate2(QLatin1String(row.url), cancel);
    EXPECT_EQ(!told.isEmpty(), row.told) << row.url;
    EXPECT_EQ(cancel, row.cancelled) << row.url;
    EXPECT_EQ(window.isConnectTimerActive(), row.timed) << row.url;
  }

  const QString unknown = QStringLiteral("http://www.vesk.test/other/page.htm");
  // An address that matches no known page comes back unchanged. A known one is found by its file
  // name without regard to case or query, and comes back in the wizard's own spelling.
  EXPECT_EQ(window.FindHTMLPage(unknown), unknown);
  EXPECT_EQ(window.FindHTMLPage(QStringLiteral("file:///x/Webdepot/ewquit.html?p=1")),
            QStringLiteral("EWQuit.html"));

  // Without a parent process no bring-to-front timer is ever made.
  window.startBringToFrontTimer();
  window.setBringToFrontActive(true);
  // The search covers all descendants and also finds stopped timers, so an empty list means that
  // no timer was made below the window.
  EXPECT_TRUE(window.findChildren<QTimer*>().isEmpty());
}
