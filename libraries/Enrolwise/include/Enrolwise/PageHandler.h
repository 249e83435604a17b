#pragma once
// Page handlers: one object per wizard page, reacting to its events.
//
// The window calls the current handler only from its own event handling:
// processDocComplete after each completed load (with a fresh controller),
// processBeforeNavigate before each navigation that is not a command page.
// A handler names its successor only in processBeforeNavigate, by setting
// `redirectPage`; the window then installs the successor and deletes this
// handler once its call has returned.

#include <Enrolwise/ContentController.h>
#include <Enrolwise/enrolwise_export.h>

#include <QString>

namespace vesk::enrolwise {

class CPortalWnd;

class ENROLWISE_EXPORT CPageHandler {
 public:
  CPageHandler() = default;
  virtual ~CPageHandler();
  CPageHandler(const CPageHandler&) = delete;
  CPageHandler& operator=(const CPageHandler&) = delete;

  /// The page at `url` has finished loading; `mpContentController` reads it.
  virtual void processDocComplete(QString url) = 0;
  /// The browser is about to go to `url`: set `cancel` to stop it, set
  /// `redirectPage` to hand the wizard to another handler.
  virtual void processBeforeNavigate(QString url, bool& cancel) = 0;

  /// Takes `controller`, deleting the one held before.
  void setContentController(IContentController* controller);

  CPortalWnd* mpCPortalWnd = nullptr;
  CPageHandler* redirectPage = nullptr;
  IContentController* mpContentController = nullptr;
};

/// A handler that ignores loads and cancels every navigation.
class ENROLWISE_EXPORT CPseudoPage : public CPageHandler {
 public:
  void processDocComplete(QString url) override;
  void processBeforeNavigate(QString url, bool& cancel) override;
};

/// A handler that lets every navigation go ahead and does nothing else.
class ENROLWISE_EXPORT CPlainPage : public CPageHandler {
 public:
  void processDocComplete(QString url) override;
  void processBeforeNavigate(QString url, bool& cancel) override;
};

/// The page file name of a URL: the last run of 6 to 50 letters or "_" before
/// ".html" that is not the placeholder page; empty when there is none.
ENROLWISE_EXPORT QString pageNameFromUrl(const QString& url);
/// True when the URL names no http or https address (any letter case).
ENROLWISE_EXPORT bool isLocalPage(const QString& url);
/// The language code of a remote page's URL for a locale ("de_DE" gives "De");
/// empty for a locale the table lacks.
ENROLWISE_EXPORT QString localeToPageLanguage(const QString& locale);

}  // namespace vesk::enrolwise
