#pragma once
// Dictionaries of texts and switches, lists of them searched in order, and the
// filling of "%{key}" placeholders from a list.

#include <kvobase/kvobase.h>

#include <QMap>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVariant>

#include <vector>

class QTranslator;

/// One value found in a dictionary. A value from a translatable entry also
/// carries its translation context and text id; `translated` gives its text in
/// the language of a translator.
class KVOBASE_EXPORT KVOValue {
 public:
  KVOValue() = default;
  explicit KVOValue(QVariant value, QString context = {}, QString textId = {});

  bool isFound() const { return found_; }
  /// The text; a string list is joined by newlines; empty when not found.
  QString asString() const;
  /// The number: a long as stored, a text parsed as decimal; 0 when not found or not a number.
  long asLong() const;
  operator QString() const { return asString(); }
  QVariant variant() const { return value_; }

  bool isTranslatable() const { return !context_.isEmpty(); }
  QString context() const { return context_; }
  QString textId() const { return textId_; }
  /// The text translated by `translator` (context, text as source, text id);
  /// the text itself without a translator, for an untranslatable value or
  /// when the translator has no translation.
  QString translated(const QTranslator* translator) const;

 private:
  QVariant value_;
  QString context_;
  QString textId_;
  bool found_ = false;
};

/// The operations every dictionary offers. Keys are case-sensitive.
class KVOBASE_EXPORT KVODictionaryBase : public KVOBase {
 public:
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual void clear() = 0;
  virtual void set(const QString& key, const QVariant& value) = 0;
  /// The value of `key`, an invalid QVariant when absent.
  virtual QVariant get(const QString& key) const = 0;
  virtual bool contains(const QString& key) const = 0;
  virtual QStringList keys() const = 0;
  virtual QVariantList values() const = 0;
  virtual KVOValue operator[](const QString& key) const = 0;
  /// The value of `key` with its translation data.
  virtual KVOValue getValue(const QString& key) const = 0;

 protected:
  ~KVODictionaryBase() override;
};

/// A dictionary held in memory. A parent, when given, answers the keys this
/// dictionary lacks (and, through its own parent, further up). Thread-safe.
class KVOBASE_EXPORT KVODictionary : public KVODictionaryBase {
 public:
  /// Keeps a reference to `parent`.
  explicit KVODictionary(KVODictionaryBase* parent = nullptr);

  void lock() override;
  void unlock() override;
  void clear() override;
  void set(const QString& key, const QVariant& value) override;
  void set(const QString& key, const QString& value);
  void set(const QString& key, const QStringList& value);
  void set(const QString& key, const char* utf8Value);
  void set(const QString& key, long value);
  /// A text that a translator translates with `context` and `textId`.
  void setTranslatable(const QString& key, const QString& sourceText, const QString& context,
                       const QString& textId);
  /// Removes `key` from this dictionary (its parent keeps its own).
  void remove(const QString& key);
  QVariant get(const QString& key) const override;
  bool contains(const QString& key) const override;
  /// This dictionary's keys, then the parent's that it does not hold itself.
  QStringList keys() const override;
  QVariantList values() const override;
  KVOValue operator[](const QString& key) const override;
  KVOValue getValue(const QString& key) const override;

  KVODictionaryBase* parent() const { return parent_.get(); }

 protected:
  ~KVODictionary() override;

 private:
  struct Entry {
    QVariant value;
    QString context;
    QString textId;
  };
  mutable QRecursiveMutex mutex_;
  QMap<QString, Entry> entries_;
  KVORef<KVODictionaryBase> parent_;
};

/// Dictionaries searched in the order they were appended.
class KVOBASE_EXPORT KVODictionaryList : public KVOBase {
 public:
  /// Placeholders nested deeper than this are dropped unfilled.
  static constexpr int kMaxPlaceholderDepth = 8;
  /// An interpolated text stops growing at this many characters.
  static constexpr int kMaxInterpolatedLength = 64 * 1024;
  /// A placeholder naming a longer key is dropped unfilled: no key is that long.
  static constexpr int kMaxKeyLength = 256;
  /// Characters of values that one interpolation reads beyond its own text;
  /// placeholders past that are dropped unfilled, so the work stays linear
  /// in the text, whatever its values refer to.
  static constexpr qint64 kMaxValueCharacters = 1024 * 1024;

  KVODictionaryList() = default;

  /// Appends `dictionary`, keeping a reference of its own; null is ignored.
  void append(KVODictionaryBase* dictionary);
  int count() const { return static_cast<int>(dictionaries_.size()); }
  KVODictionaryBase* at(int index) const;

  /// The value of `key` from the first dictionary that holds it; `holder`, when
  /// given, receives that dictionary of the list (null when none holds it).
  KVOValue search(const QString& key, KVODictionaryBase** holder = nullptr) const;

  /// Replaces every "%{key}" in `text` by the key's value, itself interpolated,
  /// translated by `translator` when one is given. Unknown keys give empty
  /// text. Self-referring values stop at kMaxPlaceholderDepth, the result at
  /// kMaxInterpolatedLength characters, the values read at kMaxValueCharacters.
  QString interpolateString(const QString& text, const QTranslator* translator = nullptr) const;

 protected:
  ~KVODictionaryList() override;

 private:
  struct Budget {
    int expansions = 0;
    qint64 valueCharacters = 0;
  };
  void interpolateInto(QString& out, const QString& text, const QTranslator* translator, int depth,
                       Budget& budget) const;
  std::vector<KVORef<KVODictionaryBase>> dictionaries_;
};
