#pragma once
// Translators of the dialog host's texts, loaded once per locale.

#include <kvobase/kvobase_export.h>

#include <QString>

class QTranslator;

/// Translators kept for the life of the host. GUI thread.
class KVOBASE_EXPORT KVOTranslatorCache {
 public:
  /// Counted start and end of the cache's life: the last `release` deletes
  /// every cached translator.
  static void retain();
  static void release();

  /// The translator of `qmFileName` (e.g. "kvohost.qm") for `locale` (e.g.
  /// "de_DE"), read from <prefix>/share/vesk/translations, <prefix> being the
  /// folder above the library's own (the file "kvohost_de_DE.qm", else
  /// "kvohost_de.qm"). The cache owns it.
  /// Null for an empty locale, when no such file exists, or outside retain/release.
  static QTranslator* translatorForLocale(const QString& qmFileName, const QString& locale);

  /// The folder the translation files are read from.
  static QString translationsFolder();
};
