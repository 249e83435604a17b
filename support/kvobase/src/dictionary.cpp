#include <kvobase/dictionary.h>

#include <QTranslator>

KVOValue::KVOValue(QVariant value, QString context, QString textId)
    : value_(std::move(value)), context_(std::move(context)), textId_(std::move(textId)), found_(true) {}

QString KVOValue::asString() const {
  if (!found_) return {};
  if (value_.userType() == QMetaType::QStringList) return value_.toStringList().join(QLatin1Char('\n'));
  return value_.toString();
}

long KVOValue::asLong() const {
  if (!found_) return 0;
  bool ok = false;
  const qlonglong number = value_.toString().trimmed().toLongLong(&ok);
  return ok ? static_cast<long>(number) : 0;
}

QString KVOValue::translated(const QTranslator* translator) const {
  const QString source = asString();
  if (!translator || !isTranslatable() || source.isEmpty()) return source;
  const QString text = translator->translate(context_.toUtf8().constData(), source.toUtf8().constData(),
                                             textId_.isEmpty() ? nullptr : textId_.toUtf8().constData());
  return text.isEmpty() ? source : text;
}

KVODictionaryBase::~KVODictionaryBase() = default;

KVODictionary::KVODictionary(KVODictionaryBase* parent) : parent_(KVORef<KVODictionaryBase>::share(parent)) {}

KVODictionary::~KVODictionary() = default;

void KVODictionary::lock() { mutex_.lock(); }
void KVODictionary::unlock() { mutex_.unlock(); }

void KVODictionary::clear() {
  QMutexLocker guard(&mutex_);
  entries_.clear();
}

void KVODictionary::set(const QString& key, const QVariant& value) {
  QMutexLocker guard(&mutex_);
  entries_.insert(key, Entry{value, {}, {}});
}

void KVODictionary::set(const QString& key, const QString& value) { set(key, QVariant(value)); }
void KVODictionary::set(const QString& key, const QStringList& value) { set(key, QVariant(value)); }
void KVODictionary::set(const QString& key, const char* utf8Value) {
  set(key, QVariant(QString::fromUtf8(utf8Value ? utf8Value : "")));
}
void KVODictionary::set(const QString& key, long value) { set(key, QVariant(static_cast<qlonglong>(value))); }

void KVODictionary::setTranslatable(const QString& key, const QString& sourceText, const QString& context,
                                    const QString& textId) {
  QMutexLocker guard(&mutex_);
  entries_.insert(key, Entry{sourceText, context, textId});
}

void KVODictionary::remove(const QString& key) {
  QMutexLocker guard(&mutex_);
  entries_.remove(key);
}

QVariant KVODictionary::get(const QString& key) const { return getValue(key).variant(); }

bool KVODictionary::contains(const QString& key) const { return getValue(key).isFound(); }

QStringList KVODictionary::keys() const {
  QMutexLocker guard(&mutex_);
  QStringList result = entries_.keys();
  if (parent_)
    for (const QString& key : parent_->keys())
      if (!entries_.contains(key)) result.append(key);
  return result;
}

QVariantList KVODictionary::values() const {
  QVariantList result;
  for (const QString& key : keys()) result.append(get(key));
  return result;
}

KVOValue KVODictionary::operator[](const QString& key) const { return getValue(key); }

KVOValue KVODictionary::getValue(const QString& key) const {
  QMutexLocker guard(&mutex_);
  auto found = entries_.constFind(key);
  if (found != entries_.constEnd()) return KVOValue(found->value, found->context, found->textId);
  return parent_ ? parent_->getValue(key) : KVOValue();
}
