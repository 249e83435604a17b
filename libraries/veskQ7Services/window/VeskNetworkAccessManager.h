#pragma once
// The web view's network access: every request names the window's locale as
// the preferred language.

#include <QNetworkAccessManager>

class VeskQ7Dialog;

class VeskNetworkAccessManager : public QNetworkAccessManager {
  Q_OBJECT

 public:
  VeskNetworkAccessManager(VeskQ7Dialog* window, QObject* parent);

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoingData) override;

 private:
  VeskQ7Dialog* window_;
};
