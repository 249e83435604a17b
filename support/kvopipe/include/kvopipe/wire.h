#pragma once
// The packet format on a pipe: one frame per request or response.
//
// A frame is a 16-byte head and a body:
//   head: "KVOP", version (1 byte, 1), kind (1 byte: 1 request, 2 response),
//         2 reserved zero bytes, exchange id (uint32 LE), body length (uint32 LE)
//   body: code (uint16 LE length + UTF-8), attribute count (uint16 LE), then per
//         attribute: key (uint16 LE length + UTF-8, not empty), type (1 byte:
//         1 text, 2 integer), value (text: uint32 LE length + UTF-8; integer:
//         int64 LE)
// The format is described for other languages in docs/pipe-protocol.md.

#include <kvopipe/kvopipe_export.h>

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace kvopipe::wire {

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeadSize = 16;
/// A body longer than this is refused without being read.
constexpr std::uint32_t kMaxBodySize = 1024 * 1024;
constexpr int kMaxAttributes = 1024;
constexpr int kMaxKeySize = 256;

enum class Kind : std::uint8_t { Request = 1, Response = 2 };

struct Frame {
  Kind kind = Kind::Request;
  std::uint32_t id = 0;
  QString code;            ///< "facility.method" in a request; empty in a response
  QVariantMap attributes;  ///< values are QString or qlonglong
};

enum class Decoded {
  Complete,  ///< `frame` holds a frame of `consumed` bytes
  NeedMore,  ///< the bytes so far start a valid frame; wait for more
  Invalid    ///< not a frame of this format; `why` says what is wrong
};

/// Decodes the frame at the start of `data`. Never reads past `size`.
KVOPIPE_EXPORT Decoded decodeFrame(const char* data, std::size_t size, Frame& frame, std::size_t& consumed,
                                   QString* why = nullptr);

/// The bytes of `frame`; empty when it cannot be encoded within the limits
/// (body too long, too many attributes, a key empty or too long, a value that
/// is neither text nor integer).
KVOPIPE_EXPORT QByteArray encodeFrame(const Frame& frame);

}  // namespace kvopipe::wire
