#include <plainini/plain_ini.h>

#include <platform/atomic_file.h>
#include <platform/folders.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace vesk::plainini {
namespace {

const QLatin1String kTopGroup("General");

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

QByteArray trimmedLine(QByteArray line) {
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

/// The group a header line names: "[General]" is the top, "[%General]" a group of that name.
QString groupOfHeader(const QByteArray& inside) {
  if (inside == "General") return {};
  if (inside == "%General") return kTopGroup;
  return PlainIni::unescapedKey(inside);
}

QByteArray headerOf(const QString& group) {
  if (group.isEmpty()) return "[General]";
  if (group == kTopGroup) return "[%General]";
  return "[" + PlainIni::escapedKey(group) + "]";
}

}  // namespace

QString PlainIni::unescapedKey(const QByteArray& key) {
  QString result;
  for (int i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c == '\\') {
      result += QLatin1Char('/');
    } else if (c == '%' && i + 1 < key.size() && key[i + 1] == 'U' && i + 5 < key.size() &&
               isHexDigit(key[i + 2]) && isHexDigit(key[i + 3]) && isHexDigit(key[i + 4]) &&
               isHexDigit(key[i + 5])) {
      result += QChar((hexValue(key[i + 2]) << 12) | (hexValue(key[i + 3]) << 8) |
                      (hexValue(key[i + 4]) << 4) | hexValue(key[i + 5]));
      i += 5;
    } else if (c == '%' && i + 2 < key.size() && isHexDigit(key[i + 1]) && isHexDigit(key[i + 2])) {
      result += QChar((hexValue(key[i + 1]) << 4) | hexValue(key[i + 2]));
      i += 2;
    } else {
      result += QLatin1Char(c);
    }
  }
  return result;
}

QByteArray PlainIni::escapedKey(const QString& key) {
  QByteArray result;
  for (const QChar ch : key) {
    const ushort c = ch.unicode();
    if (c == '/') {
      result += '\\';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.') {
      result += static_cast<char>(c);
    } else if (c <= 0xFF) {
      result += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    } else {
      result += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
  }
  return result;
}

std::optional<QString> PlainIni::plainText(const QByteArray& raw) {
  QStringList items;
  QString current;
  int keep = 0;  // length of `current` that trailing blanks may not be cut from
  bool quoted = false;
  int i = 0;
  while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      keep = current.size();
      continue;
    }
    if (c == '\\') {
      // A backslash at the end continues the value on the next line.
      if (++i >= raw.size()) return std::nullopt;
      const char e = raw[i];
      switch (e) {
        case 'a':
          current += QChar(7);
          break;
        case 'b':
          current += QChar(8);
          break;
        case 'f':
          current += QChar(12);
          break;
        case 'n':
          current += QChar(10);
          break;
        case 'r':
          current += QChar(13);
          break;
        case 't':
          current += QChar(9);
          break;
        case 'v':
          current += QChar(11);
          break;
        case 'x': {
          uint code = 0;
          int digits = 0;
          while (i + 1 < raw.size() && isHexDigit(raw[i + 1]) && digits < 8) {
            code = (code << 4) | static_cast<uint>(hexValue(raw[++i]));
            ++digits;
          }
          if (code > 0xFFFF) return std::nullopt;
          current += QChar(static_cast<ushort>(code));
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            uint code = static_cast<uint>(e - '0');
            while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7' && code < 0x1000)
              code = (code << 3) | static_cast<uint>(raw[++i] - '0');
            if (code > 0xFFFF) return std::nullopt;
            current += QChar(static_cast<ushort>(code));
          } else {
            current += QLatin1Char(e);
          }
      }
      keep = current.size();
      continue;
    }
    if (!quoted && c == ';') break;  // the rest of the line is a comment
    if (!quoted && c == ',') {
      while (current.size() > keep &&
             (current.endsWith(QLatin1Char(' ')) || current.endsWith(QLatin1Char('\t'))))
        current.chop(1);
      items << current;
      current.clear();
      keep = 0;
      while (i + 1 < raw.size() && (raw[i + 1] == ' ' || raw[i + 1] == '\t')) ++i;
      continue;
    }
    current += QLatin1Char(c);
    if (quoted) keep = current.size();
  }
  while (current.size() > keep && (current.endsWith(QLatin1Char(' ')) || current.endsWith(QLatin1Char('\t'))))
    current.chop(1);
  items << current;
  for (QString& item : items) {
    if (!item.startsWith(QLatin1Char('@'))) continue;
    // Qt writes a text that starts with "@" with a second one; anything else
    // after "@" is a stored variant.
    if (!item.startsWith(QLatin1String("@@"))) return std::nullopt;
    item.remove(0, 1);
  }
  return items.join(QLatin1Char(','));
}

QByteArray PlainIni::escapedText(const QString& text) {
  QByteArray result;
  bool quote = text.isEmpty() ? false : text.front().isSpace() || text.back().isSpace();
  bool hexBefore = false;
  for (const QChar ch : text) {
    const ushort c = ch.unicode();
    const bool hexDigitNow = c < 0x80 && isHexDigit(static_cast<char>(c));
    if (c == ';' || c == ',' || c == '=' || c == '#') quote = true;
    if (c == '"' || c == '\\') {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c == '\n') {
      result += "\\n";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\t') {
      result += "\\t";
    } else if (c < 0x20 || c >= 0x7F || (hexBefore && hexDigitNow)) {
      result += "\\x" + QByteArray::number(c, 16);
      hexBefore = true;
      continue;
    } else {
      result += static_cast<char>(c);
    }
    hexBefore = false;
  }
  if (text.startsWith(QLatin1Char('@'))) result.prepend('@');
  if (quote) result = '"' + result + '"';
  return result;
}

PlainIni PlainIni::fromBytes(const QByteArray& bytes) {
  PlainIni ini;
  if (bytes.size() > kMostBytes) {
    ini.mBroken = true;
    return ini;
  }
  QString group;
  const QList<QByteArray> lines = bytes.split('\n');
  for (int n = 0; n < lines.size(); ++n) {
    const QByteArray raw = trimmedLine(lines[n]);
    if (n == lines.size() - 1 && raw.isEmpty()) break;  // the end of the last line
    Line line{raw, group, {}, {}};
    const QByteArray text = raw.trimmed();
    if (text.startsWith('[')) {
      const int end = text.indexOf(']');
      if (end > 0) group = groupOfHeader(text.mid(1, end - 1));
      line.group = group;
    } else if (!text.isEmpty() && !text.startsWith(';') && !text.startsWith('#')) {
      const int equals = raw.indexOf('=');
      if (equals > 0) {
        const std::optional<QString> value = plainText(raw.mid(equals + 1));
        if (!value) {
          ini.mLines.clear();
          ini.mBroken = true;
          return ini;
        }
        line.key = unescapedKey(raw.left(equals).trimmed());
        line.value = *value;
      }
    }
    ini.mLines.push_back(line);
  }
  return ini;
}

PlainIni PlainIni::fromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return fromBytes(file.read(kMostBytes + 1));
}

std::optional<QString> PlainIni::value(const QString& group, const QString& key) const {
  std::optional<QString> found;
  for (const Line& line : mLines) {
    if (!line.key.isEmpty() && line.group == group && line.key == key) found = line.value;
  }
  return found;
}

void PlainIni::setValue(const QString& group, const QString& key, const QString& text) {
  const QByteArray raw = escapedKey(key) + '=' + escapedText(text);
  mBroken = false;
  int lastOfGroup = -1;
  for (int i = mLines.size() - 1; i >= 0; --i) {
    Line& line = mLines[i];
    if (line.group != group) continue;
    if (line.key == key) {
      line.raw = raw;
      line.value = text;
      return;
    }
    if (lastOfGroup < 0 && !line.raw.trimmed().isEmpty()) lastOfGroup = i;
  }
  if (lastOfGroup < 0) {
    if (!mLines.isEmpty() && !mLines.back().raw.trimmed().isEmpty())
      mLines.push_back(Line{{}, group, {}, {}});
    mLines.push_back(Line{headerOf(group), group, {}, {}});
    lastOfGroup = mLines.size() - 1;
  }
  mLines.insert(lastOfGroup + 1, Line{raw, group, key, text});
}

QByteArray PlainIni::toBytes() const {
  QByteArray bytes;
  for (const Line& line : mLines) bytes += line.raw + '\n';
  return bytes;
}

bool writeSettingsFile(const QString& path, const QByteArray& bytes, unsigned mode) {
  const std::string name = QFile::encodeName(path).toStdString();
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    if (platform::checkFileTrust(name) != platform::FileTrust::Trusted) return false;
  }
  if (platform::replaceFile(name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                            mode))
    return true;
  // A folder we may not write in: the user's own file is written over in place.
  const int fd = platform::openOwnFile(name, platform::OwnFileAccess::ReadWrite, mode);
  if (fd < 0) return false;
  QFile file;
  if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
    platform::closeOwnFile(fd);
    return false;
  }
  return file.write(bytes) == bytes.size() && file.resize(bytes.size()) && file.flush();
}

}  // namespace vesk::plainini
