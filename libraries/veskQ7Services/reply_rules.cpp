#include "reply_rules.h"

#include <QDomDocument>

#include <string_view>

namespace vesk::q7 {

bool parseReplyPairs(const QByteArray& body, QMap<QString, QString>& map) {
  map.clear();
  for (const QByteArray& part : body.split('&')) {
    const QList<QByteArray> pieces = part.split('=');
    if (pieces.size() < 2) return false;
    map.insert(QString::fromUtf8(pieces.at(0)).trimmed(), QString::fromUtf8(pieces.at(1)).trimmed());
  }
  return !map.isEmpty();
}

veskQ7ServicesError problemCode(const QByteArray& body) {
  QMap<QString, QString> pairs;
  if (!parseReplyPairs(body, pairs)) return veskQ7ServicesRequestError;
  const QString problem = pairs.value("xoauth_problem");
  if (problem == QLatin1String("message_expired")) return veskQ7ServicesMessageExpired;
  if (problem == QLatin1String("system_error") &&
      pairs.value("xoauth_additional_error_info") == QLatin1String("timestamp_mismatch")) {
    return veskQ7ServicesMessageExpired;
  }
  return veskQ7ServicesRequestError;
}

QString problemName(const QByteArray& body) {
  QMap<QString, QString> pairs;
  if (!parseReplyPairs(body, pairs)) return QStringLiteral("(unreadable)");
  return pairs.value("xoauth_problem");
}

QList<QPair<QByteArray, QByteArray>> rawReplyPairs(const QByteArray& body) {
  QList<QPair<QByteArray, QByteArray>> out;
  for (const QByteArray& part : body.split('&')) {
    const int equals = part.indexOf('=');
    if (equals < 0) continue;
    const int end = part.indexOf('=', equals + 1);
    out.append(qMakePair(part.left(equals), part.mid(equals + 1, end < 0 ? -1 : end - equals - 1)));
  }
  return out;
}

vesk::xml::ShapeVerdict userRecordShape(const QByteArray& body) {
  // A user record is a flat list of a user's fields: a few levels, a few dozen elements.
  static constexpr vesk::xml::ShapeLimits kUserRecord{256 * 1024, 32, 4096, 64};
  return vesk::xml::checkShape(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                               kUserRecord);
}

QString orduGuid(const QByteArray& body) {
  if (userRecordShape(body) != vesk::xml::ShapeVerdict::Fits) return {};
  QDomDocument document;
  if (!document.setContent(body)) return {};
  return document.elementsByTagName("OrduGuid").item(0).toElement().text().trimmed();
}

const char* oauthErrorText(int code) {
  switch (code) {
    case 0:
      return "No error";
    case 1:
      return "Network error: timeout, cannot connect.";
    case 2:
      return "Request endpoint is not valid.";
    case 3:
      return "Request is not valid: some parameter missing?";
    case 4:
      return "Authorization error: trying to access a resource without tokens.";
    case 5:
      return "The given request to KQOAuthManager is invalid: NULL?";
    case 6:
      return "Manager error, cannot use for sending requests.";
    default:
      return "Manager error, UNKNOWN ERROR!";
  }
}

}  // namespace vesk::q7
