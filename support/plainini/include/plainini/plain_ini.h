#pragma once
// Settings files in the INI form Qt's settings writer uses, read and written
// as plain texts only. Qt's own reader turns a value such as
// "@Variant(...)" into whatever type it names when it loads the file, and a
// damaged one can crash it; nothing here ever deserialises a value.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace vesk::plainini {

class PlainIni {
 public:
  /// Longest file read; a longer one is broken.
  static constexpr int kMostBytes = 256 * 1024;

  /// Reads the text of a file. It is broken, and holds nothing, when it is
  /// longer than kMostBytes or any value is not plain text: a stored variant
  /// ("@" and a type name, where Qt writes a text starting with "@" as "@@"),
  /// or a value continued on the next line.
  static PlainIni fromBytes(const QByteArray& bytes);
  /// The file at `path` as fromBytes() reads it; empty, not broken, when
  /// there is none or it cannot be read.
  static PlainIni fromFile(const QString& path);

  bool broken() const { return mBroken; }
  /// The text of `key` in `group` ("" is the file's top, Qt's "General"),
  /// the last when it is there twice; a value Qt reads as a list is its
  /// items joined by ",". Nothing when it is missing or the file is broken.
  std::optional<QString> value(const QString& group, const QString& key) const;
  /// Sets `key` in `group`, in place of its line when it has one; every
  /// other line stays as it was. A broken file starts empty.
  void setValue(const QString& group, const QString& key, const QString& text);
  /// The file's text, readable by Qt's settings reader too.
  QByteArray toBytes() const;

  /// A value as its plain text, or nothing when it is not one (see fromBytes).
  static std::optional<QString> plainText(const QByteArray& rawValue);
  /// `text` as a value line's right side, as Qt's writer would escape it.
  static QByteArray escapedText(const QString& text);
  /// A group or key name as written in the file, and back.
  static QByteArray escapedKey(const QString& key);
  static QString unescapedKey(const QByteArray& key);

 private:
  struct Line {
    QByteArray raw;
    QString group;  ///< the group the line lies in
    QString key;    ///< empty for headers, comments and blank lines
    QString value;
  };
  QVector<Line> mLines;
  bool mBroken = false;
};

/// Writes `bytes` as the file at `path`: replaced in one step with exactly
/// `mode` where the folder lets us, else written over in place when it is the
/// user's own file (see platform::openOwnFile). A file that is there and not
/// trusted is not written. False when nothing could be written.
bool writeSettingsFile(const QString& path, const QByteArray& bytes, unsigned mode);

}  // namespace vesk::plainini
