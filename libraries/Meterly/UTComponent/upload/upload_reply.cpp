#include "upload_reply.h"

#include <tinyxml.h>

#include <limits>

#include "UTUtf8.h"
#include "UTXmlGuard.h"

namespace meterly {

namespace {

/// A reply holds a handful of elements directly below its root, without
/// attributes: two levels. Four leave room for what a server may add.
constexpr XmlLimits kReplyXmlLimits{kReplyLimit, 4, 1024, 256};

const TiXmlElement* child(const TiXmlElement* root, const char* name) {
  return root->FirstChildElement(name);
}

}  // namespace

std::int32_t MapReplyStatus(std::int32_t read, LogNotes& notes) {
  switch (read) {
    case 189:
      notes.push_back({5, "This request is being sent without payload!!"});
      return kStatusAccepted;
    case 190:
      notes.push_back({5, "This request was rejected by the server!!"});
      return kStatusAccepted;
    case -100:
      notes.push_back({5, "This request doesn't have all required parameters!!"});
      return kStatusAccepted;
    default:
      return read;
  }
}

std::optional<std::int32_t> ReadLeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::int64_t value = 0;
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kCap) value = kCap;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

int ParseUploadResponse(std::string_view text, UploadReply& reply, LogNotes& notes) {
  int result = 0;
  try {
    TiXmlDocument document;
    // A document broken after its root has begun still gives what was read
    // up to the break: only a reply without a root element is refused.
    const char* refusal = nullptr;
    const TiXmlElement* root =
        ParseGuardedXml(text, kReplyXmlLimits, document, &refusal) == XmlGuardResult::Parsed
            ? document.FirstChildElement()
            : nullptr;
    if (refusal) notes.push_back({1, std::string("Reply refused: ") + refusal});
    if (!root) {
      notes.push_back({1, "Parse Response Error!!"});
      return 7;
    }

    if (const TiXmlElement* e = child(root, "REQ_SESSION_ID")) {
      if (const char* value = e->GetText())
        reply.sessionId = FromUtf8Lenient(value);
      else
        notes.push_back({1, "REQ_SESSION_ID context is missing!!"});
    } else {
      notes.push_back({1, "Cannot find REQ_SESSION_ID!!"});
    }

    if (const TiXmlElement* e = child(root, "REQ_STATUS_CODE")) {
      if (const char* value = e->GetText()) {
        if (auto number = ReadLeadingInteger(value)) reply.status = MapReplyStatus(*number, notes);
      } else {
        notes.push_back({1, "REQ_STATUS_CODE context is missing!!"});
        result = 10;
      }
    } else {
      notes.push_back({1, "Cannot find REQ_STATUS_CODE!!"});
      result = 10;
    }

    if (const TiXmlElement* e = child(root, "EXT_DEP_STATUS_CODE")) {
      if (const char* value = e->GetText())
        reply.extDepStatus = ReadLeadingInteger(value);
      else
        notes.push_back({1, "EXT_DEP_STATUS_CODE context is missing!!"});
    } else {
      notes.push_back({1, "Cannot find EXT_DEP_STATUS_CODE!!"});
    }

    if (const TiXmlElement* e = child(root, "EXT_DEP_EXCEPTION_MSG")) {
      if (const TiXmlNode* first = e->FirstChild()) reply.exceptionMessage = FromUtf8Lenient(first->Value());
    } else {
      notes.push_back({5, "Cannot find EXT_DEP_EXCEPTION_MSG!!"});
    }
  } catch (...) {
    notes.push_back({1, "Parse Response Error!!"});
    return 7;
  }
  return result;
}

ReplyOutcome ReadUploadReply(std::string_view bytes, std::int32_t currentStatus, LogNotes& notes) {
  ReplyOutcome outcome;
  outcome.status = currentStatus;
  if (bytes.empty()) {
    notes.push_back({1, "Empty Response Data"});
    outcome.result = 6;
    return outcome;
  }
  // The reply is read as a text: it ends at its first NUL byte.
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  notes.push_back({5, "\nResponse:\n" + std::string(text) + "\n"});
  std::size_t start = text.find("<?xml");
  if (start == std::string_view::npos) {
    notes.push_back({5, "Cannot find the xml string in response!!"});
    outcome.result = 7;
    return outcome;
  }
  int parsed = ParseUploadResponse(text.substr(start), outcome.reply, notes);
  if (outcome.reply.status) outcome.status = *outcome.reply.status;
  if (parsed == 7 || parsed == 10) {
    outcome.result = parsed;
    return outcome;
  }
  if (outcome.status != kStatusAccepted) {
    notes.push_back({3, "Server Return Error StatusCode " + std::to_string(outcome.status) + "!"});
    if (outcome.status == kStatusServerRestarting) {
      notes.push_back({3, "Server is restarting, wait to resend again!"});
      outcome.result = 9;
    } else {
      outcome.result = 8;
    }
    return outcome;
  }
  notes.push_back({5, "ExtDepStatusCode = " + std::to_string(outcome.reply.extDepStatus.value_or(0)) +
                          ", ExtDepExceptionMsg = [" + ToUtf8(outcome.reply.exceptionMessage) + "]"});
  outcome.result = parsed;
  return outcome;
}

}  // namespace meterly
