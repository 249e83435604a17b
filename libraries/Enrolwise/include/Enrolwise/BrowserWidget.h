#pragma once
// The embedded browser as the wizard and its page handlers see it.

#include <Enrolwise/enrolwise_export.h>

#include <QString>
#include <QWidget>

namespace vesk::enrolwise {

class IContentController;

/// Added to the web engine's own error numbers in a navigation-error status
/// (negated), so that they stay apart from the network's.
inline constexpr int kEngineErrorBase = 1000;

class ENROLWISE_EXPORT CBrowserWidget : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  ~CBrowserWidget() override;

  /// Starts loading `url` once control returns to the event loop, so that the
  /// caller's own event handling is never entered again from inside the call.
  virtual void navigate(QString url) = 0;
  virtual void refresh() = 0;
  /// A controller for the loaded document; the caller owns it.
  virtual IContentController* createContentController() = 0;
  /// Prints the page shown; false when there is none or printing failed.
  virtual bool print() = 0;
  /// Hands a mail to the mail program: 0 handed over, 11 an attachment that is
  /// not a path, 1000 no mail program, 1010 to 1013 the last of to, subject,
  /// body and attachment that holds a character above U+00FF. Waits at most
  /// about 1.5 s for the desktop's opener, drawing the window meanwhile: an
  /// opener still running then has opened a composer (0), which is left open;
  /// one that failed sooner gives 1000.
  virtual int sendMail(const QString& to, const QString& subject, const QString& body,
                       const QString& attachment) = 0;
  virtual void resize(int width, int height) = 0;
  /// Presses "&Yes" of the top-level window titled `title`, when there is one.
  virtual void confirmWindow(const QString& title);
  /// Takes effect from the next completed page on.
  virtual void hideScrollBars(bool hide);

 signals:
  void sigDocumentComplete(QString url);
  /// Setting `bCancel` cancels the navigation.
  void sigBeforeNavigate2(QString url, bool& bCancel);
  /// `status`, in three ranges that never meet: 400 to 599 the page's HTTP
  /// status; -1 to -999 a network error, minus its QNetworkReply::NetworkError
  /// (-1 a refused connection, -103 no such proxy); -1001 and below the web
  /// engine's own refusal, minus 1000 plus the engine's number (-1103 a
  /// blocked port, -1101 an address it cannot show).
  void sigNavigateError(QString url, int status, bool& cancel);
};

}  // namespace vesk::enrolwise
