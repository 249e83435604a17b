/*
 * Translates between a Frame and its bytes: a fixed head with mark, version, kind, id and body
 * length, then a body with the code and the typed attributes. Decoding works on a growing stream
 * buffer and tells the caller to wait, to give up or to take a frame. Both directions apply the
 * same limits on attribute count, key size and body size, and both must change together when the
 * layout does.
 */
#include <kvopipe/wire.h>

#include <QTextCodec>

#include <cstring>

namespace kvopipe::wire {
namespace {

constexpr char kMagic[4] = {'K', 'V', 'O', 'P'};
constexpr std::uint8_t kText = 1;
constexpr std::uint8_t kInteger = 2;

/// Reads little-endian fields from a bounded buffer; any read past the end
/// marks the reader as failed and gives zeros.
class Reader {
 public:
  // Doesn't copy the data, which must outlive the reader.
  Reader(const char* data, std::size_t size)
      : data_(reinterpret_cast<const unsigned char*>(data)), size_(size) {}
  bool ok() const { return ok_; }
  // Can't wrap around, because the position advances only after a check that enough bytes remain.
  std::size_t left() const { return size_ - at_; }

  std::uint64_t number(int bytes) {
    if (!ok_ || left() < static_cast<std::size_t>(bytes)) return fail();
    std::uint64_t value = 0;
    // Lowest byte first: 0x34 0x12 reads as 0x1234.
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(data_[at_ + i]) << (8 * i);
    at_ += static_cast<std::size_t>(bytes);
    return value;
  }

  /// UTF-8 text of `length` bytes; invalid UTF-8 fails the reader.
  QString text(std::size_t length) {
    if (!ok_ || left() < length) return fail(), QString();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);  // a leading BOM is text too
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QString out =
        utf8->toUnicode(reinterpret_cast<const char*>(data_ + at_), static_cast<int>(length), &state);
    at_ += length;
    // Remaining characters mean that the text stops in the middle of a multi-byte sequence, which
    // counts as invalid here because no more bytes will follow.
    if (state.invalidChars != 0 || state.remainingChars != 0) fail();
    return out;
  }

 private:
  std::uint64_t fail() {
    ok_ = false;
    return 0;
  }
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void put(QByteArray& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

Decoded invalid(QString* why, const char* reason) {
  if (why) *why = QString::fromLatin1(reason);
  return Decoded::Invalid;
}

}  // namespace

// Sets consumed and fills frame only on Complete; otherwise consumed is 0 and frame is untouched.
// Bytes beyond the first frame are ignored, so the caller removes consumed bytes and calls again.
Decoded decodeFrame(const char* data, std::size_t size, Frame& frame, std::size_t& consumed, QString* why) {
  consumed = 0;
  if (size == 0) return Decoded::NeedMore;
  // With two bytes present, "KV" passes and waits for more, while "KX" is refused at once.
  const std::size_t headBytes = size < kHeadSize ? size : kHeadSize;
  // Refuse a wrong head as soon as its bytes are there, not only when complete.
  if (std::memcmp(data, kMagic, headBytes < 4 ? headBytes : 4) != 0) return invalid(why, "no frame mark");
  if (size < kHeadSize) return Decoded::NeedMore;

  Reader head(data + 4, kHeadSize - 4);
  const auto version = head.number(1);
  const auto kind = head.number(1);
  const auto reserved = head.number(2);
  const auto id = static_cast<std::uint32_t>(head.number(4));
  const auto length = head.number(4);
  if (version != kVersion) return invalid(why, "unknown version");
  if (kind != static_cast<int>(Kind::Request) && kind != static_cast<int>(Kind::Response))
    return invalid(why, "unknown kind");
  if (reserved != 0) return invalid(why, "reserved bytes set");
  // Checked from the head alone, before the caller collects a body of that length.
  if (length > kMaxBodySize) return invalid(why, "body too long");
  // Subtracting is sound because size is at least the head size here, and unlike adding to length
  // it can't overflow.
  if (size - kHeadSize < length) return Decoded::NeedMore;

  Reader body(data + kHeadSize, length);
  Frame out;
  out.kind = static_cast<Kind>(kind);
  out.id = id;
  // If the length can't be read it comes back as 0 and the reader stays failed, so nested reads
  // need no check of their own; the test after the loop catches it.
  out.code = body.text(body.number(2));
  const auto count = body.number(2);
  if (count > static_cast<std::uint64_t>(kMaxAttributes)) return invalid(why, "too many attributes");
  for (std::uint64_t i = 0; i < count && body.ok(); ++i) {
    const auto keyLength = body.number(2);
    // A key length that can't be read is 0 as well and ends here.
    if (keyLength == 0 || keyLength > static_cast<std::uint64_t>(kMaxKeySize)) return invalid(why, "bad key");
    const QString key = body.text(keyLength);
    const auto type = body.number(1);
    if (type == kText) {
      out.attributes.insert(key, body.text(body.number(4)));
    } else if (type == kInteger) {
      // The cast brings back the sign: eight 0xff bytes give -1.
      out.attributes.insert(key, static_cast<qlonglong>(body.number(8)));
    } else if (body.ok()) {
      return invalid(why, "unknown value type");
    }
  }
  if (!body.ok()) return invalid(why, "body shorter than its fields");
  if (body.left() != 0) return invalid(why, "bytes after the last attribute");
  // Handed over only now, so a frame refused halfway leaves no partial attributes with the caller.
  frame = std::move(out);
  consumed = kHeadSize + length;
  return Decoded::Complete;
}

// Returns empty bytes when the frame can't be represented: too many attributes, an empty or
// overlong key, a value with no text form, or an oversized code or body.
QByteArray encodeFrame(const Frame& frame) {
  if (frame.attributes.size() > kMaxAttributes) return {};
  QByteArray body;
  const QByteArray code = frame.code.toUtf8();
  // The code's length travels in two bytes, so 65535 is the most it can state.
  if (code.size() > 0xffff) return {};
  put(body, static_cast<std::uint64_t>(code.size()), 2);
  body.append(code);
  put(body, static_cast<std::uint64_t>(frame.attributes.size()), 2);
  for (auto it = frame.attributes.constBegin(); it != frame.attributes.constEnd(); ++it) {
    const QByteArray key = it.key().toUtf8();
    if (key.isEmpty() || key.size() > kMaxKeySize) return {};
    put(body, static_cast<std::uint64_t>(key.size()), 2);
    body.append(key);
    const int type = it.value().userType();
    // These types all arrive as a 64-bit integer, so a true bool is read back as 1. Other values,
    // such as a double, travel as text and arrive as strings.
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Long ||
        type == QMetaType::UInt || type == QMetaType::Bool) {
      put(body, kInteger, 1);
      put(body, static_cast<std::uint64_t>(it.value().toLongLong()), 8);
    } else if (it.value().canConvert<QString>()) {
      const QByteArray value = it.value().toString().toUtf8();
      put(body, kText, 1);
      put(body, static_cast<std::uint64_t>(value.size()), 4);
      body.append(value);
    } else {
      return {};
    }
    // Tested after each attribute, so an oversized request stops early instead of being built
    // whole.
    if (static_cast<std::uint64_t>(body.size()) > kMaxBodySize) return {};
  }
  // The head takes 4+1+1+2+4+4 = 16 bytes and is written last because it states the body's length.
  // A code "ab" without attributes has a 6-byte body, 22 bytes in all.
  QByteArray out(kMagic, 4);
  put(out, kVersion, 1);
  put(out, static_cast<std::uint8_t>(frame.kind), 1);
  put(out, 0, 2);
  put(out, frame.id, 4);
  put(out, static_cast<std::uint64_t>(body.size()), 4);
  out.append(body);
  return out;
}

}  // namespace kvopipe::wire
