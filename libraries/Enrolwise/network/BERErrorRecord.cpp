#include "network/BERErrorRecord.h"

namespace vesk::enrolwise {

void CBERErrorRecord::setProductInfo(const QString& productLine, const QString& language,
                                     const QString& major, const QString& minor, const QString& build,
                                     QChar suffix) {
  mProductLine = productLine;
  mLanguage = language;
  mRelease = QStringLiteral("%1.%2.%3").arg(major, minor, build);
  // A host that names no suffix gets a release of three parts.
  if (!suffix.isNull()) mRelease += QLatin1Char('.') + suffix;
}

void CBERErrorRecord::setShortProductInfo(const QString& productLine, const QString& major,
                                          const QString& minor, const QString& language) {
  mProductLine = productLine;
  mLanguage = language;
  mRelease = major + QLatin1Char('.') + minor;
}

void CBERErrorRecord::setError(const QString& serverUrl, const QString& errorCode,
                               const QString& errorMessage) {
  mServerUrl = serverUrl;
  mErrorCode = errorCode;
  mErrorMessage = errorMessage;
}

void CBERErrorRecord::setProperty(const QString& name, const QString& value) {
  mPropertyName = name;
  mPropertyValue = value;
}

void CBERErrorRecord::clearError() {
  mServerUrl.clear();
  mErrorCode.clear();
  mErrorMessage.clear();
  mPropertyName.clear();
  mPropertyValue.clear();
}

}  // namespace vesk::enrolwise
