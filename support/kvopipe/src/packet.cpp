/*
 * Keeps a message as a facility, a code and a map of attributes, and offers that map through a
 * dictionary interface as well. The setters here store text as strings and numbers as qlonglong,
 * and the typed getters convert on the way out. KVOPipePacketDictionary holds no data of its own:
 * it reads and writes the map of the packet it shares, so a change made through either shows in
 * both.
 */
#include <kvopipe/packet.h>

#include <QApplication>
#include <QWidget>

KVOPipePacket::KVOPipePacket() = default;

// The first argument is the combined form, not the bare code: "app.open" sets facility "app" and
// code "open". The other two have no effect.
KVOPipePacket::KVOPipePacket(const QString& code, KVOPipePacket* /*parent*/, int /*synchronicity*/) {
  setFacilityAndCode(code);
}

KVOPipePacket::~KVOPipePacket() = default;

QString KVOPipePacket::facility() const { return facility_; }
QString KVOPipePacket::code() const { return code_; }
// With just one part set the dot stays, so facility "app" without a code gives "app.", which
// setFacilityAndCode splits back into the same parts.
QString KVOPipePacket::facilityAndCode() const {
  return facility_.isEmpty() && code_.isEmpty() ? QString() : facility_ + QLatin1Char('.') + code_;
}
void KVOPipePacket::setFacility(const QString& facility) { facility_ = facility; }
void KVOPipePacket::setCode(const QString& code) { code_ = code; }
void KVOPipePacket::setFacilityAndCode(const QString& facilityAndCode) {
  // Splits at the first dot only: "app.file.open" gives facility "app" and code "file.open".
  // Without a dot the whole text is the facility, and any earlier code is cleared.
  const int point = facilityAndCode.indexOf(QLatin1Char('.'));
  facility_ = point < 0 ? facilityAndCode : facilityAndCode.left(point);
  code_ = point < 0 ? QString() : facilityAndCode.mid(point + 1);
}

bool KVOPipePacket::hasAttribute(const QString& key) const { return attributes_.contains(key); }

// Tests the stored type, not whether the value can be read as text: an attribute set as the number
// 5 fails here, though attributeAsString returns "5" for it.
bool KVOPipePacket::hasStringAttribute(const QString& key) const {
  auto found = attributes_.constFind(key);
  return found != attributes_.constEnd() && found->userType() == QMetaType::QString;
}

// A missing key gives an empty string, the same as a stored empty one; hasAttribute tells them
// apart.
QString KVOPipePacket::attributeAsString(const QString& key) const {
  return attributes_.value(key).toString();
}

long KVOPipePacket::attributeAsLong(const QString& key, long fallback) const {
  auto found = attributes_.constFind(key);
  if (found == attributes_.constEnd()) return fallback;
  bool ok = false;
  // Strings are trimmed before parsing, so " 42 " gives 42, while "42px" fails to parse and gives
  // the fallback.
  const qlonglong value = found->userType() == QMetaType::QString
                              ? found->toString().trimmed().toLongLong(&ok)
                              : found->toLongLong(&ok);
  return ok ? static_cast<long>(value) : fallback;
}

// Expects the window id as decimal text or as a number, and finds top-level widgets of this
// process only; an id of a child widget gives null.
QWidget* KVOPipePacket::attributeAsWidget(const QString& key) const {
  bool ok = false;
  const qulonglong id = attributes_.value(key).toString().toULongLong(&ok);
  // Widgets exist only under a QApplication; in a process with a plain QCoreApplication, or none,
  // the cast gives null and the search is skipped.
  if (!ok || id == 0 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->internalWinId() && static_cast<qulonglong>(widget->internalWinId()) == id) return widget;
  return nullptr;
}

void KVOPipePacket::setAttribute(const QString& key, const QString& value, bool /*marshal*/) {
  attributes_.insert(key, value);
}
// A null pointer is stored as an empty string, so the key exists afterwards.
void KVOPipePacket::setAttribute(const QString& key, const char* value, bool marshal) {
  setAttribute(key, QString::fromUtf8(value ? value : ""), marshal);
}
void KVOPipePacket::setAttribute(const QString& key, int value) { attributes_.insert(key, qlonglong(value)); }
void KVOPipePacket::setAttribute(const QString& key, long value) {
  attributes_.insert(key, qlonglong(value));
}
void KVOPipePacket::removeAttribute(const QString& key) { attributes_.remove(key); }

// Builds a new dictionary at each call and keeps no pointer to it, so its lifetime is the caller's
// concern. Changes to it do not reach the packet.
KVODictionary* KVOPipePacket::attributes() const {
  auto* copy = new KVODictionary;
  for (auto it = attributes_.constBegin(); it != attributes_.constEnd(); ++it)
    copy->set(it.key(), it.value());
  return copy;
}

// Merges into the map: keys the dictionary lacks keep their values. A string list {"a", "b"}
// becomes the one string "a\nb", and true becomes 1. A value that is neither text nor convertible
// to a number is skipped, leaving what the key held before.
void KVOPipePacket::updateAttributes(const KVODictionaryBase* dictionary) {
  if (!dictionary) return;
  for (const QString& key : dictionary->keys()) {
    const QVariant value = dictionary->get(key);
    if (value.userType() == QMetaType::QStringList)
      attributes_.insert(key, value.toStringList().join(QLatin1Char('\n')));
    else if (value.userType() == QMetaType::QString || value.canConvert<qlonglong>())
      attributes_.insert(key, value.userType() == QMetaType::QString ? value : QVariant(value.toLongLong()));
  }
}

// Shares a reference to the packet, so the packet outlives this view even if its creator lets go
// of it first.
KVOPipePacketDictionary::KVOPipePacketDictionary(KVOPipePacket* packet)
    : packet_(KVORef<KVOPipePacket>::share(packet)) {}
KVOPipePacketDictionary::~KVOPipePacketDictionary() = default;

void KVOPipePacketDictionary::clear() { packet_->setAttributeMap({}); }
void KVOPipePacketDictionary::set(const QString& key, const QVariant& value) {
  if (value.userType() == QMetaType::QString)
    packet_->setAttribute(key, value.toString(), false);
  else
    packet_->setAttribute(key, static_cast<long>(value.toLongLong()));
}
QVariant KVOPipePacketDictionary::get(const QString& key) const { return packet_->attributeMap().value(key); }
bool KVOPipePacketDictionary::contains(const QString& key) const { return packet_->hasAttribute(key); }
QStringList KVOPipePacketDictionary::keys() const { return packet_->attributeMap().keys(); }
QVariantList KVOPipePacketDictionary::values() const { return packet_->attributeMap().values(); }
// Looking up a missing key inserts nothing; it gives a default KVOValue.
KVOValue KVOPipePacketDictionary::operator[](const QString& key) const { return getValue(key); }
KVOValue KVOPipePacketDictionary::getValue(const QString& key) const {
  auto found = packet_->attributeMap().constFind(key);
  return found == packet_->attributeMap().constEnd() ? KVOValue() : KVOValue(*found);
}
