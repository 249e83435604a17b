#pragma once
// The modal sign-in window: a loading frame with an animation until the first
// page has loaded, then the account service's pages in a web view.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <memory>

#include <platform/foreground_window.h>

class LoadingPage;
class QCloseEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class QWebPage;
class QWebView;

class VeskQ7Dialog : public QDialog {
  Q_OBJECT

 public:
  VeskQ7Dialog();
  ~VeskQ7Dialog() override;

  void setParentProcessId(long pid) { parentProcessId_ = pid; }
  long parentProcessId() const { return parentProcessId_; }
  /// With a parent process id above 0: every 100 ms, while that process owns
  /// the foreground window, bring this window to the front. Otherwise nothing.
  void startBringToFront();
  bool bringsToFront() const { return bringToFrontTimer_ != nullptr; }

  /// Undoes what the Allow page did to the window, before a restart shows it again.
  void showAgain();

  QWebView* webView() const { return webView_; }
  LoadingPage* animation() const { return animation_; }
  QFrame* loadingFrame() const { return mpLoadingFrame_; }
  QLabel* loadingLabel() const { return mpLoadingLabel_; }

 signals:
  void verificationReceived();
  void closeDialog();
  void processReplay(QString errorDescription);

 public slots:
  void handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
  void onLoadProgress(int p);
  void loadFinished(bool ok);
  void setPageToShow(QUrl page);
  void setConnectingLabel(QString connectingLabel);
  void setLocale(QString locale);
  QString getLocale();
  void closeEvent(QCloseEvent* event) override;
  void onUrlChanged(QUrl url);
  void bringWndToFrontTimerCallback();
  void LinkClicked(QUrl url);

  /// Escape and every other rejection close the window, as its close button does.
  void reject() override;

 protected:
  /// A press of a key or a mouse button in the view allows one hand-off of
  /// an address to the desktop.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildForm();
  void load(const QUrl& url);

  QVBoxLayout* verticalLayout_ = nullptr;
  QFrame* mpLoadingFrame_ = nullptr;
  QVBoxLayout* verticalLayout_2_ = nullptr;
  QLabel* mpHeaderLabel_ = nullptr;
  QGridLayout* mpLoadingFrameGridLayout_ = nullptr;
  QLabel* mpProgressMeterPlaceHolder_ = nullptr;
  QLabel* mpLoadingLabel_ = nullptr;
  QWebView* webView_ = nullptr;

  std::unique_ptr<QWebPage> page_;
  LoadingPage* animation_ = nullptr;  // child of the loading frame
  QByteArray locale_ = "en-US";
  std::unique_ptr<QTimer> bringToFrontTimer_;
  std::unique_ptr<vesk::platform::WindowSystem> windowSystem_;  // connected on first use
  long parentProcessId_ = -1;
  bool closing_ = false;
  bool handOffAllowed_ = false;
};
