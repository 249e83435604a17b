#include <kvobase/translator_cache.h>

#include <platform/folders.h>

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

struct Cache {
  int users = 0;
  QHash<QString, std::shared_ptr<QTranslator>> translators;  // null entry: looked for, none found
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

void KVOTranslatorCache::retain() { ++cache().users; }

void KVOTranslatorCache::release() {
  Cache& c = cache();
  if (c.users > 0 && --c.users == 0) c.translators.clear();
}

QString KVOTranslatorCache::translationsFolder() {
  const std::filesystem::path data = vesk::platform::programDataFolder(reinterpret_cast<const void*>(&cache));
  return QString::fromStdString((data / "translations").string());
}

QTranslator* KVOTranslatorCache::translatorForLocale(const QString& qmFileName, const QString& locale) {
  Cache& c = cache();
  if (c.users == 0 || locale.isEmpty() || qmFileName.isEmpty()) return nullptr;
  const QString key = qmFileName + QLatin1Char('|') + locale;
  auto found = c.translators.constFind(key);
  if (found != c.translators.constEnd()) return found->get();

  QString base = QFileInfo(qmFileName).completeBaseName();
  auto translator = std::make_shared<QTranslator>();
  const QString folder = translationsFolder();
  QString name = QLocale(locale).name();  // "de_DE" or "de-DE" both give de_DE
  bool loaded = false;
  while (!loaded && !name.isEmpty()) {
    loaded = translator->load(base + QLatin1Char('_') + name, folder);
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    name = cut > 0 ? name.left(cut) : QString();
  }
  if (!loaded || QLocale(locale).language() == QLocale::C) translator.reset();
  c.translators.insert(key, translator);
  return translator.get();
}
