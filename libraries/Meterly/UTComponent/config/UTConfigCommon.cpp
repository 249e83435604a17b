#include "config/UTConfigCommon.h"

#include <platform/settings.h>

#include <limits>

namespace meterly {

namespace {

WideString ReceivingHostDefault(vesk::platform::Setting host) {
  return u"https://" + FromUtf8Lenient(vesk::platform::setting(host)) + u"/LARKReceiver";
}

std::unordered_map<WideString, UTConfigKey> BuildTable() {
  using vesk::platform::Setting;
  // name, value type, file, reserved, default, range rule
  return {
      {kNetworkUtilThreshold, {0, UT_FILE_MACHINE, 0, u"7", UT_RANGE_PERCENT}},
      {kLastSendTimestamp, {3, UT_FILE_USER, 0, u"-1", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationTimeOut, {3, UT_FILE_MACHINE, 0, u"30000", UT_RANGE_NON_NEGATIVE}},
      {kReceivingHost, {2, UT_FILE_MACHINE, 0, ReceivingHostDefault(Setting::USAGE_HOST), UT_RANGE_NONE}},
      {kReceivingHostBeta,
       {2, UT_FILE_MACHINE, 0, ReceivingHostDefault(Setting::USAGE_HOST_BETA), UT_RANGE_NONE}},
      {kReceivingServlet, {2, UT_FILE_MACHINE, 0, u"/receiver.aspx", UT_RANGE_NONE}},
      {kCommunicationRetryTimes, {0, UT_FILE_MACHINE, 0, u"3", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationRetryWaitTime, {3, UT_FILE_MACHINE, 0, u"300000", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationServerRestartWaitTime, {3, UT_FILE_MACHINE, 0, u"900000", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationWaitTime, {3, UT_FILE_MACHINE, 0, u"86400000", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationCheckTime, {3, UT_FILE_MACHINE, 0, u"3600000", UT_RANGE_NON_NEGATIVE}},
      {kCommunicationWaitTimeBeta, {3, UT_FILE_MACHINE, 0, u"86400000", UT_RANGE_NON_NEGATIVE}},
      {kMaxPayloadSize, {3, UT_FILE_MACHINE, 0, u"102400", UT_RANGE_NON_NEGATIVE}},
      {kMaxPayloadSizeBeta, {3, UT_FILE_MACHINE, 0, u"300000", UT_RANGE_NON_NEGATIVE}},
      {kExpectedCompressionRatio, {0, UT_FILE_MACHINE, 0, u"10", UT_RANGE_PERCENT}},
      {kMaxDiskSpaceAllowableSize, {3, UT_FILE_MACHINE, 0, u"5242880", UT_RANGE_NON_NEGATIVE}},
      {kMaxFileCount, {0, UT_FILE_MACHINE, 0, u"500", UT_RANGE_NON_NEGATIVE}},
      {kLogLevel, {0, UT_FILE_MACHINE, 0, u"3", UT_RANGE_LOG_LEVEL}},
      {kMaxLogFileSize, {3, UT_FILE_MACHINE, 0, u"51200", UT_RANGE_NON_NEGATIVE}},
      {kMaxLogFileCount, {0, UT_FILE_MACHINE, 0, u"3", UT_RANGE_NON_NEGATIVE}},
      {kEnableLogging, {1, UT_FILE_MACHINE, 0, u"0", UT_RANGE_NONE}},
      {kTarnwickLogin, {2, UT_FILE_USER, 0, u"", UT_RANGE_NONE}},
  };
}

}  // namespace

const std::unordered_map<WideString, UTConfigKey>& ConfigKeyTable() {
  static const std::unordered_map<WideString, UTConfigKey> table = BuildTable();
  return table;
}

bool InRange(std::int64_t value, int rule) {
  switch (rule) {
    case UT_RANGE_PERCENT:
      return value >= 0 && value <= 100;
    case UT_RANGE_NON_NEGATIVE:
      return value >= 0;
    case UT_RANGE_LOG_LEVEL:
      return value >= 0 && value <= 5;
    default:
      return true;
  }
}

std::optional<std::int64_t> ParseInteger(WideView text) {
  // Classic-locale stream extraction: optional blanks, a sign, decimal digits;
  // the whole text must be used (blanks after the number are allowed).
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::size_t digits = 0;
  unsigned long long value = 0;
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    value = value * 10 + static_cast<unsigned>(text[i] - u'0');
    if (value > limit) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
    ++i;
  if (i != text.size()) return std::nullopt;
  if (negative)
    return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

std::optional<bool> ParseFlag(WideView text) {
  auto value = ParseInteger(text);
  if (!value || (*value != 0 && *value != 1)) return std::nullopt;
  return *value == 1;
}

CUTConfigCommon::CUTConfigCommon() : keys_(ConfigKeyTable()) {}
CUTConfigCommon::~CUTConfigCommon() = default;

int CUTConfigCommon::GetFileNumber(WideView key) const {
  auto it = keys_.find(WideString(key));
  return it == keys_.end() ? -1 : it->second.fileNumber;
}

const WideString* CUTConfigCommon::GetDefault(WideView key) const {
  auto it = keys_.find(WideString(key));
  return it == keys_.end() ? nullptr : &it->second.defaultValue;
}

int CUTConfigCommon::GetRangeRule(WideView key) const {
  auto it = keys_.find(WideString(key));
  return it == keys_.end() ? -1 : it->second.rangeRule;
}

}  // namespace meterly
