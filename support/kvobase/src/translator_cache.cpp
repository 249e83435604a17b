#include <kvobase/translator_cache.h>

#include <platform/folders.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

/// Locales named at most; a finite number exist, so this is only a guard.
constexpr int kMaxLocales = 512;

struct Cache {
  int users = 0;
  /// By file read ("kvohost_de"): one translator for every locale that resolves to it.
  QHash<QString, std::shared_ptr<QTranslator>> byFile;
  /// By catalogue and resolved locale ("kvohost.qm|de_AT"): its translator, or null
  /// when no file serves it. Keyed on the locale Qt resolves a text to, not the
  /// text a request gave, so that distinct spellings share one entry.
  QHash<QString, QTranslator*> byLocale;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

void KVOTranslatorCache::retain() { ++cache().users; }

void KVOTranslatorCache::release() {
  Cache& c = cache();
  if (c.users > 0 && --c.users == 0) {
    c.byLocale.clear();
    c.byFile.clear();
  }
}

QString KVOTranslatorCache::translationsFolder() {
  const std::filesystem::path data = vesk::platform::programDataFolder(reinterpret_cast<const void*>(&cache));
  return QString::fromStdString((data / "translations").string());
}

QTranslator* KVOTranslatorCache::translatorForLocale(const QString& qmFileName, const QString& locale) {
  Cache& c = cache();
  if (c.users == 0 || locale.isEmpty() || qmFileName.isEmpty()) return nullptr;
  const QLocale resolved(locale);  // "de_DE" and "de-DE" both give de_DE; nonsense gives C
  if (resolved.language() == QLocale::C) return nullptr;
  const QString key = qmFileName + QLatin1Char('|') + resolved.name();
  auto found = c.byLocale.constFind(key);
  if (found != c.byLocale.constEnd()) return *found;

  const QString base = QFileInfo(qmFileName).completeBaseName();
  const QString folder = translationsFolder();
  QTranslator* translator = nullptr;
  for (QString name = resolved.name(); !translator && !name.isEmpty();) {
    const QString file = base + QLatin1Char('_') + name;
    if (auto loaded = c.byFile.constFind(file); loaded != c.byFile.constEnd()) {
      translator = loaded->get();
    } else if (QFileInfo::exists(QDir(folder).filePath(file + QStringLiteral(".qm")))) {
      auto fresh = std::make_shared<QTranslator>();
      if (fresh->load(file + QStringLiteral(".qm"), folder)) {
        translator = fresh.get();
        c.byFile.insert(file, std::move(fresh));
      }
    }
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    name = cut > 0 ? name.left(cut) : QString();
  }
  if (c.byLocale.size() < kMaxLocales) c.byLocale.insert(key, translator);
  return translator;
}
