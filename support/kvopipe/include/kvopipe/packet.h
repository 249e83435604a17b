#pragma once
// Request and response packets and a dictionary view over a packet's attributes.

#include <kvobase/dictionary.h>
#include <kvopipe/kvopipe_export.h>

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class QWidget;
namespace kvopipe {
struct Exchange;
}

/// A request ("facility.method" and attributes) or a response (attributes).
/// Attribute values are texts or integers; reading one as the other converts.
/// Reference counted; used by one thread at a time.
class KVOPIPE_EXPORT KVOPipePacket : public KVOBase {
 public:
  /// An empty packet, as used for a response.
  KVOPipePacket();
  /// A request for `code`, "facility.method". `parent` and `synchronicity` are
  /// kept for callers that pass them; every exchange of this library is one
  /// request and one response.
  explicit KVOPipePacket(const QString& code, KVOPipePacket* parent = nullptr, int synchronicity = 0);

  virtual QString facility() const;
  /// The method part of the code.
  virtual QString code() const;
  virtual QString facilityAndCode() const;
  virtual void setFacility(const QString& facility);
  virtual void setCode(const QString& code);
  virtual void setFacilityAndCode(const QString& facilityAndCode);

  bool hasAttribute(const QString& key) const;
  /// True when the attribute holds text (not an integer).
  bool hasStringAttribute(const QString& key) const;
  /// The text of the attribute (an integer in decimal); empty when absent.
  QString attributeAsString(const QString& key) const;
  /// The integer of the attribute (a text parsed as decimal); `fallback` when
  /// absent or not a number.
  long attributeAsLong(const QString& key, long fallback = 0) const;
  /// The window of this process whose native window id the attribute holds; null when none.
  QWidget* attributeAsWidget(const QString& key) const;
  /// Every text travels as UTF-8, so `marshal` changes nothing; callers pass it as they like.
  void setAttribute(const QString& key, const QString& value, bool marshal = true);
  void setAttribute(const QString& key, const char* value, bool marshal = true);
  void setAttribute(const QString& key, int value);
  void setAttribute(const QString& key, long value);
  void removeAttribute(const QString& key);
  /// A copy of the attributes as a new dictionary; the caller releases it.
  KVODictionary* attributes() const;
  /// Sets every entry of `dictionary` (with its parents) as an attribute.
  void updateAttributes(const KVODictionaryBase* dictionary);

  const QVariantMap& attributeMap() const { return attributes_; }
  void setAttributeMap(QVariantMap attributes) { attributes_ = std::move(attributes); }

  /// True once a response to this request has been sent.
  bool isAnswered() const { return answered_; }

 protected:
  ~KVOPipePacket() override;

 private:
  friend class KVOPipeFacility;
  friend class KVOPipeSession;
  friend class KVOPipeServer;
  friend class KVOPipeServerPrivate;
  friend class InternalSession;
  friend class NamedConnection;
  friend class ServerSession;
  QString facility_;
  QString code_;
  QVariantMap attributes_;
  std::uint32_t exchangeId_ = 0;
  bool answered_ = false;
  std::shared_ptr<kvopipe::Exchange> exchange_;  // set while an in-process sender waits
};

/// A dictionary whose entries are a packet's attributes: reading reads them,
/// setting a key sets the attribute. Keeps a reference to the packet.
class KVOPIPE_EXPORT KVOPipePacketDictionary : public KVODictionaryBase {
 public:
  explicit KVOPipePacketDictionary(KVOPipePacket* packet);

  void lock() override {}
  void unlock() override {}
  void clear() override;
  void set(const QString& key, const QVariant& value) override;
  QVariant get(const QString& key) const override;
  bool contains(const QString& key) const override;
  QStringList keys() const override;
  QVariantList values() const override;
  KVOValue operator[](const QString& key) const override;
  KVOValue getValue(const QString& key) const override;

  KVOPipePacket* packet() const { return packet_.get(); }

 protected:
  ~KVOPipePacketDictionary() override;

 private:
  KVORef<KVOPipePacket> packet_;
};
