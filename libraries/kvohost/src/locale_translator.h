#pragma once
// Installs the cached translator of one locale for the length of a scope.

#include <QString>

class QTranslator;

namespace kvohost {

class LocaleTranslatorScope {
 public:
  /// Installs the translator of `qmFileName` for `locale` into the
  /// application, when an application and such a translator exist.
  LocaleTranslatorScope(const QString& qmFileName, const QString& locale);
  ~LocaleTranslatorScope();
  LocaleTranslatorScope(const LocaleTranslatorScope&) = delete;
  LocaleTranslatorScope& operator=(const LocaleTranslatorScope&) = delete;

  /// Removes the translator now; a second removal is harmless.
  void removeLocaleTranslator();
  const QTranslator* translator() const { return translator_; }

 private:
  QTranslator* translator_ = nullptr;  // owned by the cache
  bool installed_ = false;
};

}  // namespace kvohost
