#pragma once
// The server's reply: an XML document, possibly after other bytes, whose
// REQ_STATUS_CODE decides whether the upload was accepted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log_notes.h"

namespace meterly {

/// Statuses of the reply, after the mapping of the three that count as accepted.
inline constexpr std::int32_t kStatusAccepted = 199;
inline constexpr std::int32_t kStatusServerRestarting = 120;

/// Replies larger than this are not read (the transfer fails).
inline constexpr std::size_t kReplyLimit = 1024 * 1024;

struct UploadReply {
  std::u16string sessionId;
  std::u16string exceptionMessage;
  /// REQ_STATUS_CODE as stored, when the reply held a number there.
  std::optional<std::int32_t> status;
  /// EXT_DEP_STATUS_CODE, when the reply held a number there.
  std::optional<std::int32_t> extDepStatus;
};

/// The stored form of a status read from the reply: 189, 190 and -100 become 199.
std::int32_t MapReplyStatus(std::int32_t read, LogNotes& notes);

/// A decimal integer at the start of `text` (blanks skipped, optional sign,
/// anything after the digits ignored), clamped to 32 bits; nothing when the
/// text does not start with a number.
std::optional<std::int32_t> ReadLeadingInteger(std::string_view text);

/// Parses the document that starts at `text` (its "<?xml"): 0, 7 (no root
/// element, or past the guards: more than 1024 element starts or attributes)
/// or 10 (no REQ_STATUS_CODE value). A document broken after its root began
/// gives what was read before the break.
int ParseUploadResponse(std::string_view text, UploadReply& reply, LogNotes& notes);

/// What reading a whole reply gives: the send result (0, 6, 7, 8, 9, 10) and
/// the status to store, which keeps `currentStatus` when the reply sets none.
struct ReplyOutcome {
  int result = 3;
  std::int32_t status = 0;
  UploadReply reply;
};

/// Reads the reply bytes of one transfer.
ReplyOutcome ReadUploadReply(std::string_view bytes, std::int32_t currentStatus, LogNotes& notes);

}  // namespace meterly
