#pragma once
// The upload request: a multipart/form-data body of twenty identifying fields,
// PAYLOAD_PRESENT and, when there is an archive, its file part "UsageFile".

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log_notes.h"

namespace meterly {

/// The one boundary every request uses.
inline constexpr std::string_view kUploadBoundary =
    "-------------------------------ceb3bc13bbea0941a04b2f8226f5d7ea";

/// "Content-Type: multipart/form-data; boundary=" and the boundary.
std::string uploadContentTypeHeader();

/// The values of the twenty identifying fields, as the library holds them.
struct UploadFields {
  std::u16string signInId;
  std::u16string language;
  std::u16string serialNumber;
  std::u16string countryCode;
  std::u16string releaseType;
  std::u16string productLineId;
  std::u16string releaseId;
  std::u16string licenseProductLineId;
  std::u16string licenseReleaseId;
  std::u16string licenseReleaseType;
  std::u16string programType;
  std::u16string loginName;
  std::int32_t gmtOffsetMinutes = 0;
  std::u16string clientVersion;
  std::int32_t clientMode = 0;
  std::u16string machineName;
  std::u16string hashedUserName;
  std::u16string hashedProductId;
  std::u16string hashedVolumeSerial;
};

/// Appends one text field part to `stream` and notes it for the log.
void WriteFormField(std::string& stream, std::string_view name, std::string_view value, LogNotes& notes);
/// Appends one integer field part to `stream` and notes it for the log.
void WriteFormField(std::string& stream, std::string_view name, std::int64_t value, LogNotes& notes);

/// Appends the twenty identifying fields in their fixed order.
void WriteIdentifyingFields(std::string& stream, const UploadFields& fields, LogNotes& notes);

enum class UploadBodyResult {
  WithPayload,     ///< the archive's bytes are in the body
  WithoutPayload,  ///< no archive, or an empty one: PAYLOAD_PRESENT 0
  PayloadError,    ///< the archive vanished or could not be read while the body was built
};

/// The whole request body for `archive` (which may be empty or not exist).
/// On PayloadError `body` is left incomplete and must not be sent.
UploadBodyResult BuildUploadRequest(const UploadFields& fields, const std::filesystem::path& archive,
                                    std::string& body, LogNotes& notes);

}  // namespace meterly
