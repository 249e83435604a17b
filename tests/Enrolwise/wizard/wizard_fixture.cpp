/*
 * Writes small HTML pages to disk, runs the wizard on them and drives it from inside through its
 * web view. runWizard blocks until the wizard ends, so a test acts from the callbacks of its
 * handler, usually through later(), and finds elements with viewOf and clickOn. The pages take
 * part as well: their script reads the folder from the query, loads the data script from there and
 * hands the query on to relative links.
 */
#include "wizard_fixture.h"

#include <gtest/gtest.h>

#include <Enrolwise/Enrolwise.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include "wizard/WebBrowser.h"

namespace wizardtest {

// "%E2%82%AC" starts with 0xE2, so nine characters are decoded together as one. In "%E4ge" the
// same attempt throws, and 0xE4 is taken as a single character. The folder must end in a slash, as
// the script's name is appended directly. The backslash in the closing tag keeps the HTML parser
// from ending the page's script early.
QString dataScriptLoader() {
  // Decodes the folder as the wizard encodes it: %xx is one character up to
  // U+00FF, and a UTF-8 sequence of escapes one character above it.
  return QStringLiteral(R"JS(
function wizardFolder() {
  var m = /[?&]p=([^&#]*)/.exec(location.search);
  if (!m) return "";
  var s = m[1], out = "", i = 0;
  while (i < s.length) {
    if (s.charAt(i) == "%") {
      var b = parseInt(s.substr(i + 1, 2), 16);
      if (b >= 0xC0) {
        var n = b >= 0xF0 ? 4 : (b >= 0xE0 ? 3 : 2);
        try { out += decodeURIComponent(s.substr(i, 3 * n)); i += 3 * n; continue; } catch (e) {}
      }
      out += String.fromCharCode(b); i += 3; continue;
    }
    out += s.charAt(i); i++;
  }
  return out;
}
function wizardScriptUrl() {
  var parts = wizardFolder().split("/");
  for (var k = 0; k < parts.length; k++) parts[k] = encodeURIComponent(parts[k]);
  return "file://" + parts.join("/") + "eweregconfdata.js";
}
if (wizardFolder()) document.write('<script src="' + wizardScriptUrl() + '"><\/script>');
// Links to the wizard's own pages carry the folder on.
document.addEventListener("DOMContentLoaded", function () {
  var links = document.getElementsByTagName("a");
  for (var k = 0; k < links.length; k++) {
    var href = links[k].getAttribute("href");
    if (href && !/^[a-z]+:/i.test(href) && href.indexOf("?") < 0) links[k].setAttribute("href", href + location.search);
  }
});
)JS");
}

// All three texts go in by one arg() call. Chained calls would also replace place markers that
// happen to stand in the inserted script or body.
QString page(const QString& title, const QString& body) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
             "<script>%2</script></head><body><h1>%1</h1>"
             "<p>Layout <span id=\"ver\"></span></p>"
             "<script>if (typeof ver != 'undefined') "
             "document.getElementById('ver').textContent = ver;</script>"
             "%3</body></html>")
      .arg(title, dataScriptLoader(), body);
}

QString writePages(const QString& root, const std::map<QString, QString>& pages,
                   const QString& localeFolder) {
  const QString location = root + QLatin1Char('/') + localeFolder;
  QDir().mkpath(location + QStringLiteral("/Webdepot"));
  for (const auto& [name, html] : pages) {
    QFile file(location + QStringLiteral("/Webdepot/") + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(html.toUtf8());
  }
  return location;
}

QWebView* viewOf(vesk::enrolwise::CPortalWnd* window) {
  // The cast is unchecked and relies on the window's browser widget being a CWinBrowserWidget.
  return static_cast<vesk::enrolwise::CWinBrowserWidget*>(window->browserWidget())->view();
}

QWebView* viewOf(vesk::enrolwise::CPageHandler& handler) { return viewOf(handler.mpCPortalWnd); }

void clickOn(QWebView* view, const QString& selector) {
  const QWebElement element = view->page()->mainFrame()->findFirstElement(selector);
  // A failed assertion leaves only this function, so the caller goes on without the click.
  ASSERT_FALSE(element.isNull()) << selector.toStdString();
  // The element's place is relative to the page and is used as a place in the view; the two agree
  // while the page is not scrolled.
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, element.geometry().center());
}

void later(std::function<void()> what) { QTimer::singleShot(0, std::move(what)); }

int runWizard(const QString& resources, const QString& startPage, vesk::enrolwise::CPageHandler* startHandler,
              const vesk::enrolwise::WizardDescription& description, int parentPid, const QString& locale) {
  void* instance = EWCreateInstance();
  // The UTF-16 copies need names, because the pointers passed on must stay valid during the calls.
  const std::u16string localeName = locale.toStdU16String();
  EWSetLocale(instance, localeName.c_str(), -1);
  const std::u16string location = resources.toStdU16String();
  EWSetResourceLocation(instance, location.c_str(), -1);
  EWSetParentPID(instance, parentPid);
  const int result = vesk::enrolwise::RunWizard(instance, startPage, startHandler, description);
  EWReleaseInstance(instance);
  return result;
}

QStringList leftWorkingFolders() {
  return QDir(QDir::tempPath()).entryList({QStringLiteral("EW*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace wizardtest
