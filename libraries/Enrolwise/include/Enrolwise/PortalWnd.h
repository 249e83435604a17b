#pragma once
// The wizard's window, as far as page handlers use it: ending the wizard,
// opening pages, the browser, the stored error and the bring-to-front rule.

#include <Enrolwise/enrolwise_export.h>

#include <QDialog>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <vector>

class QKeyEvent;
class QVBoxLayout;

namespace vesk::enrolwise {

class CBrowserWidget;
class CInternalData;
class CPageHandler;
class CWizardData;
struct WizardDescription;

class ENROLWISE_EXPORT CPortalWnd : public QDialog {
  Q_OBJECT
 public:
  explicit CPortalWnd(const WizardDescription& description);
  ~CPortalWnd() override;

  // For page handlers. `done(result)` (of QDialog) ends the wizard.
  /// Opens a page of the resource folder (or an exit page) with its handler.
  void openPage(const QString& pageName);
  /// Writes `html` as the generated page `pageName` (one of the description's
  /// generatedPages) for openPage to show: 0 written, 1 not.
  int writeGeneratedPage(const QString& pageName, const QString& html);
  CBrowserWidget* browserWidget() const { return mpBrowserWidget; }
  int storedErrorCode() const;
  void setStoredError(int code, int subCode, const QString& text);
  QString locale() const;
  void setWindowCaption(const QString& text);
  QString caption() const { return mCaption; }
  void setBringToFrontActive(bool active);

  // For the run.
  void attachBrowserWidget(CBrowserWidget* widget);
  void startConnectTimer();
  void stopConnectTimer();
  bool isConnectTimerActive() const { return mQTimer.isActive(); }
  void startBringToFrontTimer();
  int runEventLoop();
  void setParentPID(int pid) { mParentPID = pid; }
  int parentPID() const { return mParentPID; }
  /// Installs `handler` (owned) as the current one. The one it replaces is
  /// deleted once no handler call is running any more.
  void installHandler(CPageHandler* handler);
  CPageHandler* currentHandler() const { return currentPage; }
  CWizardData* wizardData() const { return mpWizardData; }
  CInternalData* internalData() const { return mpInternalData; }
  const WizardDescription& description() const { return mDescription; }
  /// The first known page name in the URL (any letter case), else the URL.
  QString FindHTMLPage(const QString& url) const;

 public slots:
  void OnClose(int result);
  void DoConnectTimeout();
  void bringWndToFrontTimerCallback();
  void OnDocumentComplete(QString url);
  void OnBeforeNavigate2(QString url, bool& bCancel);
  void OnBrowserNavigateError(QString url, int Status, bool& bCancel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openReactionPage(const QString& pageName);
  void handleFakeFile(const QString& url);
  void retire(CPageHandler* handler);
  void deleteRetiredHandlers();
  struct DispatchScope;

  CBrowserWidget* mpBrowserWidget = nullptr;
  CPageHandler* currentPage = nullptr;
  QVBoxLayout* mpLayout = nullptr;
  CWizardData* mpWizardData = nullptr;
  CInternalData* mpInternalData = nullptr;
  QTimer mQTimer;
  QString mCurrentUrl;
  QTimer* mpQTimer = nullptr;
  QEventLoop mEventLoop;
  int mParentPID = 0;
  bool mClosing = false;
  QString mCaption;
  const WizardDescription& mDescription;
  int mDispatchDepth = 0;
  std::vector<CPageHandler*> mRetired;
};

}  // namespace vesk::enrolwise
