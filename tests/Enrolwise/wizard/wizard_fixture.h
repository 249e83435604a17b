#pragma once
// A wizard's pages on disk and a run of the real wizard under the bench's
// display, driven by test handlers from inside the run.

#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Wizard.h>

#include <QString>
#include <functional>
#include <map>

class QWebView;

namespace wizardtest {

/// The script a page uses to load the page data script from the folder
/// named by its "?p=" query.
QString dataScriptLoader();

/// A page whose body is `body`, which loads the page data script and shows
/// its "ver" value in the element "ver".
QString page(const QString& title, const QString& body);

/// Writes `pages` (file name to HTML) into `<root>/<localeFolder>/Webdepot/`
/// and returns the resource location `<root>/<localeFolder>`.
QString writePages(const QString& root, const std::map<QString, QString>& pages,
                   const QString& localeFolder = QStringLiteral("en-US"));

/// A handler made of two functions.
class ScriptedHandler : public vesk::enrolwise::CPageHandler {
 public:
  using Loaded = std::function<void(ScriptedHandler&, const QString& url)>;
  using Leaving = std::function<void(ScriptedHandler&, const QString& url, bool& cancel)>;
  ScriptedHandler(Loaded loaded, Leaving leaving = {})
      : mLoaded(std::move(loaded)), mLeaving(std::move(leaving)) {}
  void processDocComplete(QString url) override {
    if (mLoaded) mLoaded(*this, url);
  }
  void processBeforeNavigate(QString url, bool& cancel) override {
    if (mLeaving) mLeaving(*this, url, cancel);
  }

 private:
  Loaded mLoaded;
  Leaving mLeaving;
};

/// The view in which the wizard of `window` (or of `handler`) shows its pages.
QWebView* viewOf(vesk::enrolwise::CPortalWnd* window);
QWebView* viewOf(vesk::enrolwise::CPageHandler& handler);

/// Clicks the middle of the first element that `selector` matches, as a user
/// would.
void clickOn(QWebView* view, const QString& selector);

/// Runs `what` once the current event has been handled.
void later(std::function<void()> what);

/// Runs a wizard on a fresh instance with `resources` as resource location.
int runWizard(const QString& resources, const QString& startPage, vesk::enrolwise::CPageHandler* startHandler,
              const vesk::enrolwise::WizardDescription& description, int parentPid = -1,
              const QString& locale = QStringLiteral("en_US"));

/// Names of the working folders left in the temporary folder.
QStringList leftWorkingFolders();

}  // namespace wizardtest
