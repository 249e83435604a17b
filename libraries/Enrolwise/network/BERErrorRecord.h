#pragma once
// One back-office error report: product, error, one property.

#include <QChar>
#include <QObject>
#include <QString>

namespace vesk::enrolwise {

class CBERErrorRecord : public QObject {
  Q_OBJECT

 public:
  CBERErrorRecord() = default;

  /// Release "major.minor.build.suffix", or "major.minor.build" for a null suffix.
  void setProductInfo(const QString& productLine, const QString& language, const QString& major,
                      const QString& minor, const QString& build, QChar suffix);
  /// Release "major.minor".
  void setShortProductInfo(const QString& productLine, const QString& major, const QString& minor,
                           const QString& language);
  /// Values are kept as given; the log escapes every value when it writes it.
  void setError(const QString& serverUrl, const QString& errorCode, const QString& errorMessage);
  /// The record's one property; replaces an earlier one.
  void setProperty(const QString& name, const QString& value);
  /// Empties the error and property fields; the product fields stay.
  void clearError();

  QString productLine() const { return mProductLine; }
  QString release() const { return mRelease; }
  QString language() const { return mLanguage; }
  QString serverUrl() const { return mServerUrl; }
  QString errorCode() const { return mErrorCode; }
  QString errorMessage() const { return mErrorMessage; }
  QString propertyName() const { return mPropertyName; }
  QString propertyValue() const { return mPropertyValue; }

 private:
  QString mProductLine;
  QString mRelease;
  QString mLanguage;
  QString mServerUrl;
  QString mErrorCode;
  QString mErrorMessage;
  QString mPropertyName;
  QString mPropertyValue;
};

}  // namespace vesk::enrolwise
