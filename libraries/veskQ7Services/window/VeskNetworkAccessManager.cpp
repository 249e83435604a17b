/*
 * The request arrives const, so a copy carries the added header; the locale is read from the
 * window for each request, so "de-DE" set later yields "de-DE,en-US;q=0.5" from then on.
 */
#include "VeskNetworkAccessManager.h"

#include "VeskQ7Dialog.h"
#include "page_rules.h"

VeskNetworkAccessManager::VeskNetworkAccessManager(VeskQ7Dialog* window, QObject* parent)
    : QNetworkAccessManager(parent), window_(window) {}

QNetworkReply* VeskNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                       QIODevice* outgoingData) {
  QNetworkRequest copy(request);
  copy.setRawHeader("Accept-Language", vesk::q7::acceptLanguage(window_->getLocale().toLatin1()));
  return QNetworkAccessManager::createRequest(operation, copy, outgoingData);
}
