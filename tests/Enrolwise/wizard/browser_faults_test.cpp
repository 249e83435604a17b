// The wizard's sound behaviour where a careless one would fail: folders with
// any characters, "fakefile" links, handlers replaced while they run, a
// wizard that ends before its loop, and data handed to the page.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <Enrolwise/Enrolwise.h>

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "platform/process_memory.h"
#include "testbench/environment.h"
#include "testbench/http_server.h"
#include "wizard/InternalData.h"
#include "wizard/WebBrowser.h"
#include "wizard/WebContentController.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;

namespace {

// The name goes into a file path, not a URL, so it is joined as it stands: a name holding '#', '?'
// or '%41' becomes a folder spelled just like that. The path handed back has no trailing slash,
// and the tests add their own separators.
QString tempRoot(const QString& name) {
  const QString root = QString::fromStdString(vesk::testbench::TestHome::makeTempDir("root").string()) +
                       QLatin1Char('/') + name;
  QDir().mkpath(root);
  return root;
}

// The id serves twice, as the element's id for clickOn() and as the visible text. The target is
// escaped, so a quote or ampersand in it cannot end the href attribute; the id is not, so it must
// be a plain word. Both values are filled in by one arg() call, so a '%1' inside the target is not
// replaced a second time.
QString pageLink(const QString& id, const QString& target) {
  return QStringLiteral("<a id=\"%1\" href=\"%2\">%1</a>").arg(id, target.toHtmlEscaped());
}

// Records what the desktop was asked to open.
class DesktopRecorder : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name as a string, so open() must remain a slot taking one QUrl and
  // the class needs its moc output. The registration holds for the whole process: while a recorder
  // lives, a link of a listed scheme ends up in its list and no real program is started.
  explicit DesktopRecorder(const QStringList& schemes = {QStringLiteral("file")}) : schemes_(schemes) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // Gives back the schemes the constructor took, so that a recorder in one test, or in one pass of
  // a loop, does not go on catching links for the next.
  ~DesktopRecorder() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  const QStringList schemes_;
  // Kept in the order of the calls, since the new-window test compares the whole sequence.
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Two pages are shown in turn, because a path can survive the first load and still be spoiled when
// a relative link is resolved against it. The first handler clicks the link, hands over to the
// second through redirectPage, and the second ends the run. Both pages must show the same text in
// "ver".
TEST(WizardFolders, PagesFindTheirScriptWhateverTheFoldersAreCalled) {
  // Characters that mean something else once a path is taken for a URL: '#' would start a
  // fragment, '?' a query, and '%41' would decode to 'A'. The escaped bytes are UTF-8 for letters
  // outside ASCII.
  const QString awkward = QString::fromUtf8("a #b?c %41 \xc3\xbc \xd0\x96");
  const QString resources = writePages(
      tempRoot(QStringLiteral("pages ") + awkward),
      {{"First.html", page("First", pageLink("next", "Second.html"))}, {"Second.html", page("Second", "")}});
  const QString temp = tempRoot(QStringLiteral("tmp ") + awkward);
  const QByteArray oldTemp = qgetenv("TMPDIR");
  // Qt takes its temporary folder from this variable, so it must be set before the run begins.
  // Both roots are made earlier and are not affected by the change.
  qputenv("TMPDIR", temp.toUtf8());
  QStringList versions;
  auto* second = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    versions << h.mpContentController->getInnerHtml(QStringLiteral("ver"), 0);
    // The window pointer is copied out so that the callback given to later() does not have to
    // reach through the handler.
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  auto* first = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString& url) {
        // toLocalFile() undoes the percent encoding, so the comparison is between plain paths; the
        // encoded URL would not start with a folder name that holds a space or '#'.
        EXPECT_TRUE(QUrl(url).toLocalFile().startsWith(resources)) << url.toStdString();
        versions << h.mpContentController->getInnerHtml(QStringLiteral("ver"), 0);
        later([&h] { clickOn(viewOf(h), QStringLiteral("#next")); });
      },
      [&](ScriptedHandler& h, const QString&, bool&) { h.redirectPage = second; });
  const int result = runWizard(resources, QStringLiteral("First.html"), first, WizardDescription{});
  EXPECT_EQ(result, WizardFinished);
  EXPECT_EQ(versions, (QStringList{QStringLiteral("ew08"), QStringLiteral("ew08")}));
  // The temporary folder was empty before the run, so an entry found here is something the wizard
  // made and did not take away again.
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  qputenv("TMPDIR", oldTemp);
}

// The resource folder is passed as the bare name "en-US", which leads to the pages only while the
// current folder is root. The run therefore has to take place between the two setCurrent() calls.
TEST(WizardFolders, ARelativeResourceFolderIsFoundFromTheCurrentFolder) {
  const QString root = tempRoot(QStringLiteral("relative"));
  writePages(root, {{"First.html", page("First", "")}, {"EWOffline.html", page("Offline", "")}});
  const QString oldCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(root));
  QString version;
  auto* first = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    version = h.mpContentController->getInnerHtml(QStringLiteral("ver"), 0);
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  // A page that did not load leads to the offline page, which ends the run.
  WizardDescription description;
  // Keeps a failed load from hanging the test. The offline page's handler ends the run with 3 and
  // leaves version empty, so the comparison with "ew08" fails and points at the cause.
  description.pages.push_back({QStringLiteral("EWOffline.html"), [] {
                                 return new ScriptedHandler([](ScriptedHandler& h, const QString&) {
                                   CPortalWnd* window = h.mpCPortalWnd;
                                   later([window] { window->done(3); });
                                 });
                               }});
  const int result = runWizard(QStringLiteral("en-US"), QStringLiteral("First.html"), first, description);
  QDir::setCurrent(oldCurrent);
  EXPECT_EQ(result, WizardFinished);
  EXPECT_EQ(version, QStringLiteral("ew08"));
}

// The path travels from the host through the C interface into a script variable of the page. It
// holds a double quote, a backslash, apostrophes and a non-ASCII letter, so it comes back
// unchanged only if it was escaped properly as a script string on the way.
TEST(WizardPages, PagesReadTheProductFilesAsTheHostGaveThem) {
  const QString root = tempRoot(QStringLiteral("product"));
  const QString band = root + QString::fromUtf8("/band \"x\" \\ 'y' \xc3\xbc.png");
  QFile file(band);
  // The file is created empty: what counts here is its name, not its content.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString resources = writePages(root, {{"Start.html", page("Start", "")}});
  void* instance = EWCreateInstance();
  // The strings are named variables and not temporaries, so the pointers from c_str() stay valid
  // until the test ends, past the run and the release of the instance.
  const std::u16string location = resources.toStdU16String();
  EWSetResourceLocation(instance, location.c_str(), -1);
  const std::u16string bandPath = band.toStdU16String();
  EWSetProductResourceValue(instance, 1, bandPath.c_str());
  QString seen;
  auto* start = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    // Asks for the variable by evaluating its name in the page's main frame. If the page had not
    // defined it, the result would be an invalid QVariant, toString() would give an empty string,
    // and the last check would fail.
    seen = viewOf(h)->page()->mainFrame()->evaluateJavaScript(QStringLiteral("resourceBandImage")).toString();
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  EXPECT_EQ(RunWizard(instance, QStringLiteral("Start.html"), start, WizardDescription{}), WizardFinished);
  EWReleaseInstance(instance);
  EXPECT_EQ(seen, band);
}

// Without a shared data folder and with a home folder the user cannot write,
// there is no place the documentation names for the diagnostic files: none is
// written, and each run takes its working folder with it.
TEST(WizardFolders, WithoutAWritableHomeARunLeavesNothingBehind) {
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")), {{"Start.html", page("Start", "")}});
  const QString home = tempRoot(QStringLiteral("home"));
  // Taken away only after tempRoot() has made the folder, and before HOME points to it.
  vesk::testbench::makeReadOnly(home.toStdString());
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.toUtf8());
  // A snapshot to compare with, so that folders which were there before this test do not count
  // against it.
  const QStringList before = leftWorkingFolders();
  WizardDescription description;
  // The three diagnostic switches are turned on together, so that an empty home folder at the end
  // is not merely the result of nothing having been asked for.
  description.debugPages = description.benchmark = description.networkStatus = true;
  for (int run = 0; run < 3; ++run) {
    // Starts as true, the value the check rejects, so a run whose handler was not called fails as
    // well instead of passing unnoticed.
    bool logged = true;
    auto* start = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
      CPortalWnd* window = h.mpCPortalWnd;
      logged = window->internalData()->logNetworkStatus(QStringLiteral("a step"));
      later([window] { window->done(1); });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), start, description), WizardFinished);
    EXPECT_FALSE(logged) << "a diagnostic file was written where no document says";
  }
  // HOME is put back before the remaining checks; the folder they look into is held by its own
  // path in home.
  qputenv("HOME", oldHome);
  EXPECT_EQ(leftWorkingFolders(), before);
  // Hidden entries are listed too, since a file whose name starts with a dot would otherwise go
  // unseen.
  EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Both links name /etc/hostname as their path, and one also mentions the information page after
// the '?'. The first must open the application's own EWInformation.html, not the path in the link,
// and the second must open nothing: two clicks, one recorded URL.
TEST(WizardFakeFile, OnlyTheApplicationsInformationPageIsOpened) {
  const QString resources = writePages(
      tempRoot(QStringLiteral("pages")),
      {{"Start.html", page("Start", pageLink("mention", "fakefile:///etc/hostname?EWInformation.html") +
                                        pageLink("other", "fakefile:///etc/hostname"))},
       {"EWInformation.html", page("Information", "")}});
  const QString oldCurrent = QDir::currentPath();
  // The parent of the resource folder becomes the current one, so that the bare folder name in the
  // second pass leads to the same pages as the full path in the first.
  ASSERT_TRUE(QDir::setCurrent(QFileInfo(resources).path()));
  // The host names the folder whole, or relative to the current folder.
  for (const QString& given : {resources, QFileInfo(resources).fileName()}) {
    // Made anew in each pass, so the expected count of one holds for each spelling of the folder
    // by itself.
    DesktopRecorder desktop;
    // The page's completion takes "#mention"; the announcement of that link takes "#other"; the
    // announcement of the second finds the list empty and ends the run. The test thus relies on
    // fakefile links being announced to the handler even though they do not leave the page.
    QStringList clicks{QStringLiteral("#mention"), QStringLiteral("#other")};
    bool leftStart = false;
    auto* start = new ScriptedHandler(
        [&](ScriptedHandler& h, const QString&) {
          later([&h, &clicks] { clickOn(viewOf(h), clicks.takeFirst()); });
        },
        [&](ScriptedHandler& h, const QString& url, bool&) {
          // A URL of another kind would mean that the click had really moved the wizard to a
          // different page.
          if (!url.startsWith(QLatin1String("fakefile:"))) leftStart = true;
          CPortalWnd* window = h.mpCPortalWnd;
          later([&h, window, &clicks] {
            if (clicks.isEmpty())
              window->done(1);
            else
              clickOn(viewOf(h), clicks.takeFirst());
          });
        });
    EXPECT_EQ(runWizard(given, QStringLiteral("Start.html"), start, WizardDescription{}), WizardFinished);
    EXPECT_FALSE(leftStart);
    EXPECT_EQ(desktop.opened.size(), 1) << given.toStdString();
    // EXPECT_EQ does not stop the test, so the list is checked again before first(), which must
    // not be called on an empty list.
    if (!desktop.opened.isEmpty()) {
      EXPECT_EQ(desktop.opened.first().toLocalFile(),
                resources + QStringLiteral("/Webdepot/EWInformation.html"))
          << given.toStdString();
    }
  }
  QDir::setCurrent(oldCurrent);
}

// Seven clicks ask for new windows or submit forms to one, and an eighth follows an ordinary link.
// Only the web link, the mail link and a single request from the burst may reach the desktop. The
// local help page, the ftp link and both forms must open nothing, and the handler must hear of the
// ordinary link alone.
TEST(WizardNewWindow, ALinkForANewWindowIsNoNavigationOfThePage) {
  const auto link = [](const char* id, const char* target, const char* href) {
    return QStringLiteral("<a id=\"%1\" target=\"%2\" href=\"%3\">%1</a>")
        .arg(QLatin1String(id), QLatin1String(target), QLatin1String(href));
  };
  // The method is also used as the id and label of the submit button, which is why the click list
  // names "#get" and "#post".
  const auto form = [](const char* method) {
    return QStringLiteral(
               "<form target=\"_blank\" method=\"%1\" action=\"http://www.vesk.test/post\">"
               "<input name=\"email\" value=\"ada@example.org\"><input type=\"submit\" id=\"%1\" "
               "value=\"%1\"></form>")
        .arg(QLatin1String(method));
  };
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")),
                 {{"Start.html",
                   page("Start", link("help", "_blank", "HelpPage.html") +
                                     link("web", "_blank", "http://www.vesk.test/a") +
                                     link("mail", "other", "mailto:help@vesk.test") +
                                     link("odd", "_blank", "ftp://www.vesk.test/x") +
                                     // One click, a hundred new windows asked for.
                                     QStringLiteral("<button id=\"burst\" onclick=\"for (var i = 0; i < 100; "
                                                    "++i) document.getElementById('many').click()\">burst"
                                                    "</button>") +
                                     link("many", "_blank", "http://www.vesk.test/many") +
                                     // What the user typed must not go past the handler.
                                     form("get") + form("post") + pageLink("next", "NextPage.html"))},
                  {"HelpPage.html", page("Help", "")},
                  {"NextPage.html", page("Next", "")},
                  {"EWTimeout.html", page("Time-out", "")}});
  // More schemes are caught than are expected to arrive. A wrongly opened ftp link or help page is
  // thereby recorded and fails the comparison at the end, instead of going to a real program.
  DesktopRecorder desktop(
      {QStringLiteral("http"), QStringLiteral("mailto"), QStringLiteral("ftp"), QStringLiteral("file")});
  QStringList told;
  // The order matters: the URLs expected at the end are listed in the order of the clicks that
  // cause them.
  QStringList clicks{QStringLiteral("#help"), QStringLiteral("#web"),   QStringLiteral("#mail"),
                     QStringLiteral("#odd"),  QStringLiteral("#burst"), QStringLiteral("#get"),
                     QStringLiteral("#post")};
  QString finished;
  WizardDescription description;
  // Together with EWTimeout.html among the pages, this gives a link wrongly treated as a
  // navigation somewhere to end up: finished would then hold a name other than NextPage.html.
  description.connectTimeout = QStringLiteral("1");
  // A factory and not a handler, because a handler belongs to one page. The start page calls it
  // itself when NextPage.html is announced.
  description.defaultHandler = [&] {
    return new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
      finished = pageNameFromUrl(url);
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] { window->done(1); });
    });
  };
  // The start page's handler stays in place: each click is followed by the next.
  std::function<void(ScriptedHandler&)> clickNext = [&](ScriptedHandler& h) {
    // With the list used up, the ordinary link is clicked and no further step is planned, since
    // the page is about to be left and this handler replaced.
    if (clicks.isEmpty()) {
      clickOn(viewOf(h), QStringLiteral("#next"));
      return;
    }
    clickOn(viewOf(h), clicks.takeFirst());
    // The function passes itself on by reference. That works because clickNext is a local of the
    // test and runWizard() returns before it goes out of scope. It is a std::function since a
    // plain lambda held in an auto variable could not name itself.
    later([&h, &clickNext] { clickNext(h); });
  };
  auto* start = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) { later([&h, &clickNext] { clickNext(h); }); },
      [&](ScriptedHandler& h, const QString& url, bool&) {
        // Noted before the name is looked at, so that an announcement caused by a new-window link
        // would also be in the list and break the check for a single entry.
        told << pageNameFromUrl(url);
        // The next page's own handler takes over.
        if (url.contains(QLatin1String("NextPage.html"))) h.redirectPage = description.defaultHandler();
      });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), start, description), WizardFinished);
  EXPECT_EQ(told, QStringList{QStringLiteral("NextPage.html")})
      << "the handler heard only of its own navigation";
  EXPECT_EQ(finished, QStringLiteral("NextPage.html")) << "no time-out page, no help page in the wizard";
  QStringList opened;
  for (const QUrl& url : desktop.opened) opened << url.toString();
  // The hundred clicks of the burst show up as one entry for /many, and the typed address in the
  // forms appears nowhere.
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("http://www.vesk.test/a"), QStringLiteral("mailto:help@vesk.test"),
                         QStringLiteral("http://www.vesk.test/many")}));
}

// Repeats a complete two-page run, handler change included, and compares the resident memory
// before and after. Each run has to release its window, pages and handlers for the growth to stay
// under the limit.
TEST(WizardMemory, ManyRunsInOneProcessKeepAFlatFootprint) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer holds freed memory back: the footprint is not the library's";
#endif
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")),
                 {{"FirstPage.html", page("First", pageLink("next", "SecondPage.html"))},
                  {"SecondPage.html", page("Second", "")}});
  const auto run = [&] {
    // A new start handler for each run, as the wizard deletes the handlers it is given. It moves
    // on with openPage(), and the handler for the second page is created only when that page is
    // announced.
    auto* start = new ScriptedHandler(
        [](ScriptedHandler& h, const QString&) {
          CPortalWnd* window = h.mpCPortalWnd;
          later([window] { window->openPage(QStringLiteral("SecondPage.html")); });
        },
        [](ScriptedHandler& h, const QString&, bool&) {
          h.redirectPage = new ScriptedHandler([](ScriptedHandler& second, const QString&) {
            CPortalWnd* window = second.mpCPortalWnd;
            later([window] { window->done(1); });
          });
        });
    // ASSERT_EQ leaves just this lambda, not the test, so a failed run is reported and the loop
    // around it carries on.
    ASSERT_EQ(runWizard(resources, QStringLiteral("FirstPage.html"), start, WizardDescription{}),
              WizardFinished);
    // Between runs no event loop is active, so objects marked with deleteLater() would pile up and
    // be counted as growth. This call deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // The engine's own one-time allocations come first.
  for (int i = 0; i < 30; ++i) run();
  // Resident memory: the engine allocates much of its own outside the C heap.
  const std::size_t before = vesk::platform::residentBytes();
  // A reading of zero would mean that the memory could not be measured, and the later comparison
  // would say nothing.
  ASSERT_GT(before, 0u);
  constexpr int kRuns = 150;
  for (int i = 0; i < kRuns; ++i) run();
  // Both readings are made signed before the subtraction. If the process has shrunk, an unsigned
  // difference would wrap to a huge number and fail the test. With 150 runs, the limit of 1 MiB
  // allows about 6,990 bytes a run.
  const long long grown =
      static_cast<long long>(vesk::platform::residentBytes()) - static_cast<long long>(before);
  // A run that kept 18 KiB would grow the process by 2.7 MiB here.
  EXPECT_LT(grown, 1024 * 1024) << grown / kRuns << " bytes a run";
}

// The example's pages as a user meets them, each shown without the example's
// own handlers, as a C host shows them; each is saved as a screenshot.
namespace {
// The left edge of every line of text in the message's heading and
// paragraphs, one number a line.
constexpr char kLineStarts[] = R"(
  (function () {
    var starts = [];
    var blocks = document.querySelectorAll('.content h1, .content p');
    for (var i = 0; i < blocks.length; ++i) {
      var range = document.createRange();
      range.selectNodeContents(blocks[i]);
      var lines = {};
      var rects = range.getClientRects();
      for (var j = 0; j < rects.length; ++j) {
        var top = Math.round(rects[j].top);
        if (!(top in lines) || rects[j].left < lines[top]) lines[top] = rects[j].left;
      }
      for (var top in lines) starts.push(Math.round(lines[top]));
    }
    return starts;
  })())";
}  // namespace

TEST(ExamplePages, ReactionPagesAndTheFinishPageReadWellWithoutTheExamplesHandlers) {
  // Saving an image does not create missing folders, so the target folder has to exist first.
  QDir().mkpath(QStringLiteral(VESK_SCREENSHOT_DIR));
  for (const QString& name : {QStringLiteral("EWOffline.html"), QStringLiteral("EWProcessingError.html"),
                              QStringLiteral("EWTimeout.html"), QStringLiteral("Finish.html")}) {
    QString title, heading, message;
    QVariantList lineStarts;
    auto* start = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
      QWebFrame* frame = viewOf(h)->page()->mainFrame();
      title = frame->title();
      heading = frame->findFirstElement(QStringLiteral("h1")).toPlainText();
      // simplified() turns line breaks and runs of blanks into single spaces, so the searches
      // below need not care how the page's source is wrapped.
      message = frame->findFirstElement(QStringLiteral(".content")).toPlainText().simplified();
      // Where each line of text starts: a block beside a floating icon keeps
      // its own left edge, only its lines move, so the lines are measured.
      lineStarts = frame->evaluateJavaScript(QString::fromLatin1(kLineStarts)).toList();
      CPortalWnd* window = h.mpCPortalWnd;
      later([window, name] {
        // The whole screen once the window is shown and painted: the window
        // with its frame and caption, as the user sees it.
        if (QTest::qWaitForWindowExposed(window)) window->repaint();
        // chopped(5) drops ".html", so EWTimeout.html is saved as example-EWTimeout.png. The
        // picture is taken before done(), while the window is still on the screen.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(VESK_SCREENSHOT_DIR "/example-") +
                                                             name.chopped(5) + QStringLiteral(".png"));
        window->done(1);
      });
    });
    WizardDescription description;
    description.noInternetCheck = true;
    EXPECT_EQ(runWizard(QStringLiteral(VESK_EXAMPLE_PAGES), name, start, description), WizardFinished);
    // Must hold before first() is used below. An empty list means the script found no text in the
    // message, and comparing nothing would prove nothing.
    ASSERT_FALSE(lineStarts.isEmpty()) << name.toStdString();
    // The note and every other line of the message start at the same edge, beside the icon.
    EXPECT_EQ(lineStarts.count(lineStarts.first()), lineStarts.size())
        << name.toStdString() << ": lines start at "
        << QVariant(lineStarts).toStringList().join(QLatin1Char(' ')).toStdString();
    // A blank before a full stop is what remains when a value missing from the middle of a
    // sentence leaves its gap behind.
    EXPECT_FALSE(message.contains(QLatin1String(" ."))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("Help menu"))) << message.toStdString();
    if (name == QLatin1String("EWTimeout.html")) {
      EXPECT_EQ(title, heading) << "one message in caption and heading";
    }
  }
}

namespace {

// Counts its deletions; while leaving its page it opens another one and
// waits in a nested loop until that navigation has been announced.
struct NestingHandler : CPageHandler {
  // Points to a counter in the test, because the count has to be read after the handler is gone.
  int* deleted;
  // Not deleted here: it is handed over through redirectPage.
  CPageHandler* successor;
  // Set by the inner call of processBeforeNavigate() and awaited by the outer one, on the same
  // object.
  bool nestedSeen = false;
  NestingHandler(int* d, CPageHandler* s) : deleted(d), successor(s) {}
  ~NestingHandler() override { ++*deleted; }
  // Sets the sequence going: opening Second.html brings the outer call of processBeforeNavigate(),
  // and that call opens Third.html.
  void processDocComplete(QString) override {
    CPortalWnd* window = mpCPortalWnd;
    later([window] { window->openPage(QStringLiteral("Second.html")); });
  }
  // Entered twice, one call inside the other. The call for Second.html names the successor, opens
  // Third.html and waits; the call for Third.html arrives from within that wait, sets nestedSeen
  // and returns at once, which lets the outer call finish.
  void processBeforeNavigate(QString url, bool&) override {
    if (url.contains(QLatin1String("Third.html"))) {
      nestedSeen = true;
      return;
    }
    // Set before the second navigation starts, so the replacement is already pending while the
    // nested events run. A wizard that swapped handlers during the inner call would delete this
    // object while its outer call still uses it.
    redirectPage = successor;
    mpCPortalWnd->openPage(QStringLiteral("Third.html"));
    // The loop sleeps until events arrive and ends only through nestedSeen. If the inner
    // navigation were not announced to this handler, the test would hang here rather than fail.
    QEventLoop loop;
    while (!nestedSeen) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // Still alive: its own call has not returned yet.
    EXPECT_EQ(*deleted, 0);
  }
};

}  // namespace

// The counter separates the outcomes: 0 would be a handler left over, 2 a double deletion, and 1
// is the one accepted. The check inside the handler adds that the deletion does not come too
// early.
TEST(WizardHandlers, AHandlerReplacedDuringItsOwnCallIsDeletedOnceAfterIt) {
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")), {{"First.html", page("First", "")},
                                                     {"Second.html", page("Second", "")},
                                                     {"Third.html", page("Third", "")}});
  int deleted = 0;
  QStringList reached;
  auto* successor = new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
    reached << pageNameFromUrl(url);
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  EXPECT_EQ(runWizard(resources, QStringLiteral("First.html"), new NestingHandler(&deleted, successor),
                      WizardDescription{}),
            WizardFinished);
  EXPECT_EQ(deleted, 1);
  // The successor sees one finished page. Which of the two it was is left open, since both
  // navigations were under way together.
  EXPECT_EQ(reached.size(), 1);
}

TEST(WizardRun, AWizardThatEndsBeforeItsLoopStartsReturns) {
  // The start page is itself a command: the wizard ends while it is being
  // opened, before the window's loop runs.
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")), {{"EWQuit.html", page("Quit", "")}});
  // No handler calls done() here. If the early end were forgotten once the window's loop starts,
  // runWizard() would not come back.
  EXPECT_EQ(runWizard(resources, QStringLiteral("EWQuit.html"), new CPlainPage, WizardDescription{}),
            WizardFinished);
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

TEST(WizardRun, AWizardEndedWhileItsPageIsStillLoadingReturns) {
  // The page's load ends while the window is being deleted.
  vesk::testbench::ScriptedHttpServer server;
  vesk::testbench::Response silent;
  // The server takes the request but gives no answer, so the page stays in loading until the
  // wizard is ended.
  silent.silent = true;
  server.route("GET", "/slow.html", silent);
  const QString slow = QString::fromStdString(server.url("/slow.html"));
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")), {{"Start.html", page("Start", pageLink("slow", slow))}});
  // Declared outside the handlers so that it outlives the window. The connection names the window
  // as its context and is dropped when the window is deleted, so later ticks cannot reach a dead
  // pointer.
  QTimer asked;
  auto* start = new ScriptedHandler(
      [](ScriptedHandler& h, const QString&) {
        later([&h] { clickOn(viewOf(h), QStringLiteral("#slow")); });
      },
      [&](ScriptedHandler& h, const QString&, bool&) {
        CPortalWnd* window = h.mpCPortalWnd;
        // Looks every 10 ms whether the request has arrived. Ending the run straight from this
        // announcement would be too early, because the load would not have started yet.
        QObject::connect(&asked, &QTimer::timeout, window, [&server, window] {
          if (!server.requests().empty()) window->done(1);
        });
        asked.start(10);
      });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), start, WizardDescription{}), WizardFinished);
  // Shows that the load really was under way when the wizard ended, and that it was not asked for
  // again.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

namespace {

// The values are chosen to expose careless matching: "b" is contained in "ab", one select has no
// options, and one checked box has an empty value. The two frames differ by their titles, so a
// mix-up between them is visible.
QString controllerPage() {
  return QStringLiteral(
      "<form name=\"f\" id=\"f\">"
      "<input name=\"text\" value=\"initial\">"
      "<textarea name=\"area\">area text</textarea>"
      "<select name=\"one\"><option value=\"b\">B</option><option value=\"ab\">AB</option></select>"
      "<select name=\"none\"></select>"
      "<select name=\"many\" multiple><option value=\"x\" selected>X</option>"
      "<option value=\"y\">Y</option><option value=\"z\" selected>Z</option></select>"
      "<input type=\"checkbox\" name=\"box\" value=\"b\"><input type=\"checkbox\" name=\"box\" value=\"ab\">"
      "<input type=\"checkbox\" name=\"box\" value=\"c\" checked>"
      "<input type=\"radio\" name=\"r\" value=\"1\"><input type=\"radio\" name=\"r\" value=\"2\" checked>"
      "<input type=\"checkbox\" name=\"blank\" value=\"\" checked>"
      "</form>"
      "<p id=\"para\">para</p><a id=\"anchor\" href=\"#\">anchor</a>"
      "<iframe id=\"frameA\" srcdoc=\"<title>A</title>\"></iframe>"
      "<iframe id=\"frameB\" srcdoc=\"<title>B</title>\"></iframe>");
}

}  // namespace

// The checks run inside the handler, since the controller works on the page only while it is
// shown. Several of them build on changes made by earlier ones, so their order matters.
TEST(WizardContent, TheControllerWorksOnTheLiveDocumentAndTreatsTextsAsData) {
  const QString resources =
      writePages(tempRoot(QStringLiteral("pages")), {{"Form.html", page("Form", controllerPage())}});
  const QString f = QStringLiteral("f");
  auto* handler = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    IContentController& c = *h.mpContentController;
    QString texts;
    // An index no list on this page has, so a value the controller did not set stands out.
    int selected = 99;

    EXPECT_EQ(c.getElementValue(f, QStringLiteral("text"), 0), QStringLiteral("initial"));
    EXPECT_EQ(c.getElementValue(f, QStringLiteral("area"), 0), QStringLiteral("area text"));
    // Pasted into a script unescaped, this text would close the string and the call and then
    // change the title. It is used as a value and also as element names; afterwards it must read
    // back unchanged and the title must still be "Form".
    const QString hostile = QStringLiteral("\"); document.title='owned'; (\"\\'");
    c.setElementValue(f, QStringLiteral("text"), hostile, 0);
    EXPECT_EQ(c.getElementValue(f, QStringLiteral("text"), 0), hostile);
    c.setSelectValues(f, hostile, hostile);
    c.setCheckedValues(f, hostile, hostile);
    QString title;
    c.pageTitle(title);
    EXPECT_EQ(title, QStringLiteral("Form"));

    // Whole items: "ab" is not also "b".
    c.setSelectValues(f, QStringLiteral("one"), QStringLiteral("ab"));
    // The value is returned, while the visible text and the index come back through the last two
    // arguments. "ab" is the second option, hence index 1 and the text "AB".
    EXPECT_EQ(c.getSelectValues(f, QStringLiteral("one"), texts, selected), QStringLiteral("ab"));
    EXPECT_EQ(texts, QStringLiteral("AB"));
    EXPECT_EQ(selected, 1);
    // Setting replaces the earlier choice: "c" was checked in the page and must be cleared, so
    // "ab" is the sole value read back.
    c.setCheckedValues(f, QStringLiteral("box"), QStringLiteral("ab"));
    EXPECT_EQ(c.getCheckedValues(f, QStringLiteral("box")), QStringLiteral("ab"));
    c.setCheckedValues(f, QStringLiteral("box"), QString());
    EXPECT_EQ(c.getCheckedValues(f, QStringLiteral("box")), QString());
    // An empty list clears a box whose value is empty, too.
    c.setCheckedValues(f, QStringLiteral("blank"), QString());
    // The box is asked directly, because getCheckedValues() could not tell the cases apart: a
    // checked box with an empty value and no checked box both read as an empty string.
    EXPECT_FALSE(viewOf(h)
                     ->page()
                     ->mainFrame()
                     ->findFirstElement(QStringLiteral("[name=blank]"))
                     .evaluateJavaScript(QStringLiteral("this.checked"))
                     .toBool());

    // With no options there is nothing selected, and the index is reported as -1, not 0.
    EXPECT_EQ(c.getSelectValues(f, QStringLiteral("none"), texts, selected), QString());
    EXPECT_EQ(selected, -1);
    // Several choices are joined by commas in document order, values and texts alike.
    EXPECT_EQ(c.getSelectValues(f, QStringLiteral("many"), texts, selected), QStringLiteral("x,z"));
    EXPECT_EQ(texts, QStringLiteral("X,Z"));
    EXPECT_EQ(c.getCheckedValues(f, QStringLiteral("r")), QStringLiteral("2"));
    // A name of digits is a position: the group loop ends.
    EXPECT_EQ(c.getCheckedValues(f, QStringLiteral("2")), QString());

    // The paragraph exists but is no link, so the call must leave it as it was; the same call on
    // the anchor does change its target.
    c.setLink(QString(), QStringLiteral("para"), QStringLiteral("http://x/"));
    EXPECT_FALSE(c.pageHtml().contains(QLatin1String("http://x/")));
    c.setLink(QString(), QStringLiteral("anchor"), QStringLiteral("NextPage.html"));
    EXPECT_TRUE(c.pageHtml().contains(QLatin1String("NextPage.html")));
    // The text is inserted as characters: reading the markup back shows the angle brackets
    // escaped, so no bold element was created.
    c.setInnerText(QString(), QStringLiteral("para"), QStringLiteral("<b>plain</b>"));
    EXPECT_EQ(c.getInnerHtml(QStringLiteral("para"), 0), QStringLiteral("&lt;b&gt;plain&lt;/b&gt;"));
    c.setStyleText(QString(), QStringLiteral("para"), QStringLiteral("color: red"));
    EXPECT_TRUE(c.pageHtml().contains(QLatin1String("color: red")));
    EXPECT_TRUE(c.hasElement(QStringLiteral("anchor")));
    EXPECT_FALSE(c.hasElement(QStringLiteral("absent")));
    EXPECT_TRUE(c.pageHtml().startsWith(QLatin1String("<html")));

    // The caller owns the controller for a frame, hence the unique_ptr. The second frame is asked
    // for so that merely taking the first one would fail, and an unknown id gives a null pointer.
    std::unique_ptr<IContentController> frame(c.frameController(QStringLiteral("frameB")));
    ASSERT_TRUE(frame);
    frame->pageTitle(title);
    EXPECT_EQ(title, QStringLiteral("B"));
    EXPECT_EQ(c.frameController(QStringLiteral("frameC")), nullptr);

    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Form.html"), handler, WizardDescription{}), WizardFinished);
}

// The setters must return quietly without a document and the getters must give empty results. The
// output strings start as "old", so a getter that leaves its argument untouched is caught as well
// as one that fails.
TEST(WizardContent, AControllerWithoutADocumentAnswersEverythingEmpty) {
  CWinContentController c(nullptr);
  const QString f = QStringLiteral("f"), n = QStringLiteral("n");
  QString texts = QStringLiteral("old"), title = QStringLiteral("old");
  int selected = 7;
  c.setElementValue(f, n, QStringLiteral("v"), 0);
  c.setSelectValues(f, n, QStringLiteral("v"));
  c.setCheckedValues(f, n, QStringLiteral("v"));
  c.setInnerHtml(n, QStringLiteral("<b>x</b>"), 0);
  c.setLink(f, n, QStringLiteral("NextPage.html"));
  c.setInnerText(f, n, QStringLiteral("x"));
  c.setStyleText(f, n, QStringLiteral("color: red"));
  EXPECT_EQ(c.getElementValue(f, n, 0), QString());
  EXPECT_EQ(c.getSelectValues(f, n, texts, selected), QString());
  EXPECT_EQ(texts, QString());
  EXPECT_EQ(c.getCheckedValues(f, n), QString());
  EXPECT_EQ(c.getInnerHtml(n, 0), QString());
  c.pageTitle(title);
  EXPECT_EQ(title, QString());
  EXPECT_FALSE(c.hasElement(n));
  EXPECT_FALSE(c.submitForm(f));
  EXPECT_EQ(c.frameController(n), nullptr);
  EXPECT_EQ(c.pageHtml(), QString());
}

// In a page, a control named "submit" hides the form's own submit function: form.submit is then
// the input element, and calling it raises an error. submitForm() has to reach the form in another
// way.
TEST(WizardContent, SubmitSendsAFormWithAControlNamedSubmit) {
  const QString resources = writePages(tempRoot(QStringLiteral("pages")),
                                       {{"Order.html", page("Order",
                                                            "<form name=\"g\" action=\"Sent_Order.html\">"
                                                            "<input name=\"submit\" value=\"x\"></form>")},
                                        {"Sent_Order.html", page("Sent", "")}});
  bool submitted = false;
  QString reached;
  auto* handler = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        submitted = h.mpContentController->submitForm(QStringLiteral("g"));
        CPortalWnd* window = h.mpCPortalWnd;
        // A way out if the submission leads to no navigation: after 20 seconds the run ends with 3
        // and reached stays empty. The window is the timer's context, so the timer is dropped if
        // the window goes first.
        QTimer::singleShot(20000, window, [window] { window->done(3); });
      },
      [&](ScriptedHandler& h, const QString& url, bool& cancel) {
        reached = pageNameFromUrl(url);
        // The announcement alone shows that the form was sent, so the page is not loaded. The
        // form's data follows the address as "?submit=x", which pageNameFromUrl() must leave out
        // for the comparison to hold.
        cancel = true;
        CPortalWnd* window = h.mpCPortalWnd;
        later([window] { window->done(1); });
      });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Order.html"), handler, WizardDescription{}), WizardFinished);
  EXPECT_TRUE(submitted);
  EXPECT_EQ(reached, QStringLiteral("Sent_Order.html"));
}

TEST(WizardPages, AGeneratedPageOpensFromTheWorkingFolderAndIsRemovedWithIt) {
  const QString resources =
      writePages(tempRoot(QString::fromUtf8("pages \xc3\xbc #1")), {{"Welcome.html", page("Welcome", "")}});
  WizardDescription description;
  // The list decides which pages may be written: EWSummary.html is on it and gives 0, while
  // Other.html is not and gives 1.
  description.generatedPages = QStringList{QStringLiteral("EWSummary.html")};
  // The literal is split after \x9f because a hex escape takes in as many hex digits as follow,
  // and the "e" would be read as one of them.
  const QString greeting = QString::fromUtf8(
      "Gr\xc3\xbc\xc3\x9f"
      "e \xd0\x96");
  QString title, shownFrom, resourcesSeen;
  // Starts with a value that is neither the 0 nor the 1 expected below, so a call that did not
  // happen is noticed.
  int written = -1, refused = -1;
  description.defaultHandler = [&] {
    return new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
      h.mpContentController->pageTitle(title);
      shownFrom = QUrl(url).toLocalFile();
      resourcesSeen = h.mpContentController->getInnerHtml(QStringLiteral("where"), 0);
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] { window->done(1); });
    });
  };
  auto* welcome = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        CPortalWnd* window = h.mpCPortalWnd;
        refused = window->writeGeneratedPage(QStringLiteral("Other.html"), QStringLiteral("x"));
        // Title and script are filled in by one arg() call, so percent signs inside the script are
        // left alone. The second script depends on the first, which has to provide wizardFolder().
        written = window->writeGeneratedPage(
            QStringLiteral("EWSummary.html"),
            QStringLiteral("<html><head><title>%1</title><script>%2</script></head><body>"
                           "<p id=\"where\"></p><script>document.getElementById('where').textContent ="
                           " wizardFolder();</script></body></html>")
                .arg(greeting, dataScriptLoader()));
        later([window] { window->openPage(QStringLiteral("EWSummary.html")); });
      },
      [&](ScriptedHandler& h, const QString& url, bool&) {
        // No page is listed in the description, so the handler for the generated page comes from
        // its defaultHandler.
        h.redirectPage = createPageHandler(pageNameFromUrl(url), h.mpCPortalWnd->description());
      });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Welcome.html"), welcome, description), WizardFinished);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(title, greeting);
  EXPECT_TRUE(shownFrom.startsWith(QDir::tempPath() + QStringLiteral("/EW"))) << shownFrom.toStdString();
  EXPECT_TRUE(shownFrom.endsWith(QStringLiteral("/EWSummary.html")));
  // The page itself lies in the working folder, yet its script must still name the resource
  // folder, or its pictures and links would be looked for in the wrong place.
  EXPECT_EQ(resourcesSeen, resources + QStringLiteral("/Webdepot/"));
  EXPECT_EQ(leftWorkingFolders(), QStringList());
}

// The link leads to a page that was not written, so the load fails. The error page that follows
// gets a handler that ends the run, and the debug file is read after that.
TEST(WizardDiagnostics, ANavigationErrorWritesTheDebugPageWhenSwitchedOn) {
  const QString resources = writePages(tempRoot(QStringLiteral("pages")),
                                       {{"Welcome.html", page("Welcome", pageLink("go", "Missing.html"))},
                                        {"EWProcessingError.html", page("Processing error", "")}});
  WizardDescription description;
  description.debugPages = true;
  description.noInternetCheck = true;
  description.defaultHandler = [] {
    return new ScriptedHandler([](ScriptedHandler& h, const QString&) {
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] { window->done(1); });
    });
  };
  auto* start = new ScriptedHandler(
      [](ScriptedHandler& h, const QString&) { later([&h] { clickOn(viewOf(h), QStringLiteral("#go")); }); });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Welcome.html"), start, description), WizardFinished);
  QFile dump(QDir::homePath() + QStringLiteral("/Vesk/EWDebugEreg.html"));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QByteArray bytes = dump.readAll();
  // The file starts with the byte order mark of little-endian UTF-16. This check must come first,
  // as it guarantees the two bytes skipped below. A file of 202 bytes then gives (202 - 2) / 2 =
  // 100 code units.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Error "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" in CPortalWnd::OnBrowserNavigateError() from\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("/Webdepot/Missing.html"))) << text.toStdString();
}

TEST(WizardBrowser, ScrollBarsHideFromTheNextPageAndConfirmPressesYes) {
  const QString resources = writePages(tempRoot(QStringLiteral("pages")),
                                       {{"Welcome.html", page("Welcome", pageLink("next", "Details.html"))},
                                        {"Details.html", page("Details", pageLink("next", "Done.html"))},
                                        {"Done.html", page("Done", "")}});
  // One entry a page. Hiding is asked for on the first page but must not show there yet; the
  // second page has no bars; clearing it on the second brings them back on the third.
  QList<Qt::ScrollBarPolicy> policies;
  int confirmed = -1;
  // The handlers are built from the last page to the first, because each earlier one hands over to
  // the next by pointer.
  auto* last = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    policies << viewOf(h)->page()->mainFrame()->scrollBarPolicy(Qt::Vertical);
    CPortalWnd* window = h.mpCPortalWnd;
    later([window] { window->done(1); });
  });
  auto* details = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        policies << viewOf(h)->page()->mainFrame()->scrollBarPolicy(Qt::Vertical);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm this"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        // Shown without blocking, so that this same handler can go on to press the button. exec()
        // would wait for an answer that only the next lines give.
        box.setModal(false);
        box.show();
        h.mpCPortalWnd->browserWidget()->confirmWindow(QStringLiteral("Confirm this"));
        // Read at once, with no event loop in between: confirmWindow() must have found the box by
        // its caption and pressed Yes before it returns.
        confirmed = box.result();
        // Cleared again: the bars come back with the next page.
        h.mpCPortalWnd->browserWidget()->hideScrollBars(false);
        later([&h] { clickOn(viewOf(h), QStringLiteral("#next")); });
      },
      [&](ScriptedHandler& h, const QString&, bool&) { h.redirectPage = last; });
  auto* welcome = new ScriptedHandler(
      [&](ScriptedHandler& h, const QString&) {
        h.mpCPortalWnd->browserWidget()->hideScrollBars(true);
        policies << viewOf(h)->page()->mainFrame()->scrollBarPolicy(Qt::Vertical);
        later([&h] { clickOn(viewOf(h), QStringLiteral("#next")); });
      },
      [&](ScriptedHandler& h, const QString&, bool&) { h.redirectPage = details; });
  EXPECT_EQ(runWizard(resources, QStringLiteral("Welcome.html"), welcome, WizardDescription{}),
            WizardFinished);
  EXPECT_EQ(policies, (QList<Qt::ScrollBarPolicy>{Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff,
                                                  Qt::ScrollBarAsNeeded}));
  EXPECT_EQ(confirmed, QMessageBox::Yes);
}

#include "browser_faults_test.moc"
