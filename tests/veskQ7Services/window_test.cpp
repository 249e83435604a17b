// The sign-in window's own decisions about links and keeping itself in front.

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>
#include <testbench/display_server.h>

#include <cstdlib>
#include <memory>

#include "LoadingPage.h"
#include "VeskQ7Dialog.h"

namespace {

class LinkHandler : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

void pressMouse(QWidget* view) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
}

TEST(SignInWindow, HandsOnlyWebAndMailLinksToTheSystem) {
  LinkHandler handler;
  for (const char* scheme : {"http", "https", "mailto", "file", "x-vesk-run"}) {
    QDesktopServices::setUrlHandler(scheme, &handler, "open");
  }
  VeskQ7Dialog window;
  window.webView()->setHtml(
      "<a href='https://www.vesk.test/terms' target='_BLANK'>terms</a>"
      "<a href='x-vesk-run:calc' target='_blank'>run</a>"
      "<a href='file:///etc/passwd' target='_blank'>file</a>"
      "<a href='https://accounts.vesk.test/next'>next</a>",
      QUrl("https://accounts.vesk.test/OAuth/Authorize"));
  const struct {
    const char* url;
    bool handedOn;
  } cases[] = {
      {"https://www.vesk.test/terms", true},  // target _blank, in capitals
      {"MAILTO:help@vesk.test", true},
      {"x-vesk-run:calc", false},
      {"file:///etc/passwd", false},
      {"https://accounts.vesk.test/next", false},  // stays in the window
  };
  for (const auto& c : cases) {
    handler.opened.clear();
    pressMouse(window.webView());
    window.LinkClicked(QUrl(c.url));
    EXPECT_EQ(handler.opened.size(), c.handedOn ? 1 : 0) << c.url;
  }
  for (const char* scheme : {"http", "https", "mailto", "file", "x-vesk-run"})
    QDesktopServices::unsetUrlHandler(scheme);
}

// A page's script that clicks a link again and again must not start one
// desktop window after another: one hand-off per press of a key or mouse button.
TEST(SignInWindow, HandsOneAddressToTheSystemPerKeyOrMousePress) {
  LinkHandler handler;
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &handler, "open");
  VeskQ7Dialog window;
  window.webView()->setHtml("<a href='https://www.vesk.test/terms' target='_blank'>terms</a>",
                            QUrl("https://accounts.vesk.test/OAuth/Authorize"));
  auto clickMany = [&] {
    handler.opened.clear();
    for (int i = 0; i < 100; ++i) {
      window.LinkClicked(QUrl("https://www.vesk.test/terms"));
      window.LinkClicked(QUrl("mailto:help@vesk.test"));
    }
    return handler.opened.size();
  };
  EXPECT_EQ(clickMany(), 0);  // no press yet
  pressMouse(window.webView());
  EXPECT_EQ(clickMany(), 1);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(window.webView(), &key);
  EXPECT_EQ(clickMany(), 1);
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
}

TEST(SignInWindow, ParentProcessIdAboveZeroKeepsTheWindowInFront) {
  const struct {
    long pid;
    bool timer;
  } cases[] = {{-1, false}, {0, false}, {-5, false}, {4242, true}};
  for (const auto& c : cases) {
    VeskQ7Dialog window;
    window.setParentProcessId(c.pid);
    window.startBringToFront();
    EXPECT_EQ(window.bringsToFront(), c.timer) << c.pid;
  }
}

// A page without text leaves the window at its loading size (the flow's tests
// see the first page with text set the window to that page's size).
TEST(SignInWindow, APageWithoutTextKeepsTheWindowsSize) {
  VeskQ7Dialog window;
  window.show();
  QSignalSpy loaded(window.webView(), &QWebView::loadFinished);
  window.webView()->setHtml("<html><body></body></html>", QUrl("https://accounts.vesk.test/OAuth/Authorize"));
  // A page may finish loading before setHtml() returns.
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
  EXPECT_EQ(window.size(), QSize(270, 280));
  EXPECT_FALSE(window.animation()->isRunning());
  EXPECT_FALSE(window.loadingFrame()->isVisible());
}

// The window takes the size of each page with text: a page made for a width
// keeps it, and text that flows to any width gets the loading frame's width
// rather than one word to a line.
TEST(SignInWindow, TheWindowFitsEachPageWithoutStandingTextOneWordToALine) {
  const struct {
    const char* html;
    int minimumWidth;
    int maximumWidth;
  } cases[] = {
      {"<div style='width:420px'>Sign in to your account</div>", 420, 460},
      {"<p>Bitte melden Sie sich mit Ihrem Benutzerkonto an, um fortzufahren.</p>", 270, 270},
  };
  for (const auto& c : cases) {
    VeskQ7Dialog window;
    window.show();
    QSignalSpy loaded(window.webView(), &QWebView::loadFinished);
    window.webView()->setHtml(c.html, QUrl("https://accounts.vesk.test/OAuth/Authorize"));
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
    EXPECT_GE(window.width(), c.minimumWidth) << c.html;
    EXPECT_LE(window.width(), c.maximumWidth) << c.html;
    const QSize contents = window.webView()->page()->mainFrame()->contentsSize();
    EXPECT_LE(contents.width(), window.width()) << c.html;
    EXPECT_LE(contents.height(), window.height()) << c.html;
  }
}

// A problem page after a good one hides the web view; while the flow starts
// again the window shows the loading frame at work, not an empty face.
TEST(SignInWindow, AProblemPageBringsBackTheLoadingFrameUntilTheNextGoodPage) {
  VeskQ7Dialog window;
  window.show();
  QSignalSpy replays(&window, &VeskQ7Dialog::processReplay);
  const QUrl base("https://accounts.vesk.test/OAuth/Authorize");
  const auto load = [&](const char* html) {
    QSignalSpy loaded(window.webView(), &QWebView::loadFinished);
    window.webView()->setHtml(html, base);
    return loaded.count() > 0 || loaded.wait(10000);
  };
  ASSERT_TRUE(load("<p>Sign in to your account</p>"));
  ASSERT_FALSE(window.loadingFrame()->isVisible());
  ASSERT_LT(window.height(), 280) << "a page of one line";

  ASSERT_TRUE(load("<p>xoauth_problem=token_rejected</p>"));
  EXPECT_EQ(replays.count(), 1);
  EXPECT_FALSE(window.webView()->isVisible());
  EXPECT_TRUE(window.loadingFrame()->isVisible());
  EXPECT_TRUE(window.animation()->isRunning());
  EXPECT_EQ(window.size(), QSize(270, 280)) << "the loading frame at its own size, not the last page's";

  ASSERT_TRUE(load("<p>Sign in to your account</p>"));
  EXPECT_TRUE(window.webView()->isVisible());
  EXPECT_FALSE(window.loadingFrame()->isVisible());
  EXPECT_FALSE(window.animation()->isRunning());
}

// The window keeps its loading size, so a connecting text wider than the
// window must wrap rather than run off both edges.
TEST(SignInWindow, ALongConnectingTextWrapsInsideTheLoadingFrame) {
  VeskQ7Dialog window;
  const QString text =
      QString::fromUtf8("Verbindung zu Ihrem Benutzerkonto wird hergestellt, bitte warten...");
  window.setConnectingLabel(text);
  window.show();
  QLabel* label = window.loadingLabel();
  QApplication::processEvents();
  EXPECT_TRUE(window.loadingFrame()->rect().contains(label->geometry())) << label->geometry().x();
  const QRect needed =
      label->fontMetrics().boundingRect(label->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
  EXPECT_TRUE(label->contentsRect().contains(needed));
}

// The caller's text is shown as it is: markup in it is no markup.
TEST(SignInWindow, TheConnectingTextIsPlainText) {
  VeskQ7Dialog window;
  window.setConnectingLabel(QStringLiteral("<b>Connecting</b> <img src=\"/nonexistent.png\">"));
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.loadingLabel()->textFormat(), Qt::PlainText);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const auto display = std::make_unique<vesk::testbench::DisplayServer>();
  // No OpenGL: the graphics driver it loads and unloads again leaves memory
  // that the sanitizer builds can no longer attribute.
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

#include "window_test.moc"
