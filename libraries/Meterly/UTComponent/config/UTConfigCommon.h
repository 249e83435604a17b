#pragma once
// The table of configuration keys: file, type, default and range of each.

#include <Meterly/Meterly.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "util/UTUtilities.h"

namespace meterly {

// Key names as stored in the files.
inline constexpr char16_t kNetworkUtilThreshold[] = u"NetworkUtilThreshold";
inline constexpr char16_t kLastSendTimestamp[] = u"LastSendTimestamp";
inline constexpr char16_t kCommunicationTimeOut[] = u"CommunicationTimeOut";
inline constexpr char16_t kReceivingHost[] = u"ReceivingHost";
inline constexpr char16_t kReceivingHostBeta[] = u"ReceivingHostBeta";
inline constexpr char16_t kReceivingServlet[] = u"ReceivingServlet";
inline constexpr char16_t kCommunicationRetryTimes[] = u"CommunicationRetryTimes";
inline constexpr char16_t kCommunicationRetryWaitTime[] = u"CommunicationRetryWaitTime";
inline constexpr char16_t kCommunicationServerRestartWaitTime[] = u"CommunicationServerRestartWaitTime";
inline constexpr char16_t kCommunicationWaitTime[] = u"CommunicationWaitTime";
inline constexpr char16_t kCommunicationCheckTime[] = u"CommunicationCheckTime";
inline constexpr char16_t kCommunicationWaitTimeBeta[] = u"CommunicationWaitTimeBeta";
inline constexpr char16_t kMaxPayloadSize[] = u"MaxPayloadSize";
inline constexpr char16_t kMaxPayloadSizeBeta[] = u"MaxPayloadSizeBeta";
inline constexpr char16_t kExpectedCompressionRatio[] = u"ExpectedCompressionRatio";
inline constexpr char16_t kMaxDiskSpaceAllowableSize[] = u"MaxDiskSpaceAllowableSize";
inline constexpr char16_t kMaxFileCount[] = u"MaxFileCount";
inline constexpr char16_t kLogLevel[] = u"LogLevel";
inline constexpr char16_t kMaxLogFileSize[] = u"MaxLogFileSize";
inline constexpr char16_t kMaxLogFileCount[] = u"MaxLogFileCount";
inline constexpr char16_t kEnableLogging[] = u"EnableLogging";
inline constexpr char16_t kTarnwickLogin[] = u"TarnwickLogin";

/// Which file a key lives in (the file types of CUTXMLConfig).
enum UTConfigFile : int { UT_FILE_MACHINE = 0, UT_FILE_USER = 2, UT_FILE_PRODUCT = 3 };
/// Range rules: 0: 0 to 100; 1: 0 or more; 2: 0 to 5; -1: none.
enum UTRangeRule : int {
  UT_RANGE_PERCENT = 0,
  UT_RANGE_NON_NEGATIVE = 1,
  UT_RANGE_LOG_LEVEL = 2,
  UT_RANGE_NONE = -1
};

struct UTConfigKey {
  int valueType;  // 0 integer, 1 flag, 2 text, 3 64-bit integer; descriptive only
  int fileNumber;
  int reserved;
  WideString defaultValue;
  int rangeRule;
};

/// Whether `value` satisfies `rule`.
bool InRange(std::int64_t value, int rule);

/// Classic-locale parsing as the typed reads do it; nothing when the text does
/// not parse completely (a flag accepts only "0" and "1").
std::optional<std::int64_t> ParseInteger(WideView text);
std::optional<bool> ParseFlag(WideView text);

/// The defaults table. Process-wide singleton, destroyed with the singleton
/// configuration manager. Immutable after construction: thread-safe.
class CUTConfigCommon : public CUTObject {
 public:
  CUTConfigCommon();
  ~CUTConfigCommon() override;

  /// -1 for a key outside the table.
  int GetFileNumber(WideView key) const;
  /// Null outside the table.
  const WideString* GetDefault(WideView key) const;
  /// -1 outside the table.
  int GetRangeRule(WideView key) const;
  const std::unordered_map<WideString, UTConfigKey>& Keys() const { return keys_; }

 private:
  std::unordered_map<WideString, UTConfigKey> keys_;
};

/// The table's content, built once (also without the singleton).
const std::unordered_map<WideString, UTConfigKey>& ConfigKeyTable();

}  // namespace meterly
