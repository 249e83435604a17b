#include "network/CredentialPrompt.h"

#include "ui_ProxyUserCrendential.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QThread>

#include <memory>

namespace vesk::enrolwise {
namespace {

struct KeptCredentials {
  QString userName;
  QString password;
};

KeptCredentials& kept() {
  static KeptCredentials credentials;
  return credentials;
}

}  // namespace

EnteredCredentials promptForProxyCredentials(QWidget* parent, const QString& host, const QString& port) {
  // A dialog needs the host's widget application and its thread; anywhere
  // else constructing one would end the host, so the prompt counts as cancelled.
  const QCoreApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application || QThread::currentThread() != application->thread()) return {};
  const auto dialog = std::make_unique<QDialog>(parent);
  Ui::ProxyUserCrendential form;
  form.setupUi(dialog.get());
  dialog->setWindowTitle(QCoreApplication::translate("ProxyUserCrendential", "Connect to ") + host +
                         QLatin1Char(':') + port);
  dialog->setModal(true);
  form.IDS_ProxyServerName->setText(host);
  EnteredCredentials entered;
  if (dialog->exec() == QDialog::Accepted) {
    entered.accepted = true;
    entered.userName = form.IDS_UserName->text();
    entered.password = form.IDS_Password->text();
  }
  return entered;
}

QString proxyUserName() { return kept().userName; }
QString proxyPassword() { return kept().password; }

void keepProxyCredentials(const QString& userName, const QString& password) {
  kept().userName = userName;
  kept().password = password;
}

}  // namespace vesk::enrolwise
