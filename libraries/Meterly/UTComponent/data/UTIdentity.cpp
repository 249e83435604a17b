#include "data/UTIdentity.h"

#include <platform/identity.h>
#include <platform/system_info.h>

#include <cryptopp/sha.h>

#include "util/UTLoggerManager.h"

namespace meterly {

namespace {

std::string Utf16LittleEndian(WideView text, bool withTerminator) {
  std::string bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  if (withTerminator) bytes.append(2, '\0');
  return bytes;
}

WideString DigestOrUnknown(const std::string& bytes) {
  WideString digest;
  HashToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return digest.empty() ? WideString(kUnknownDigest) : digest;
}

}  // namespace

void HashToHex(const unsigned char* bytes, std::size_t length, WideString& out) {
  out.clear();
  try {
    CryptoPP::SHA256 hash;
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.CalculateDigest(digest, length ? bytes : reinterpret_cast<const unsigned char*>(""), length);
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char b : digest) {
      out += static_cast<char16_t>(hex[b >> 4]);
      out += static_cast<char16_t>(hex[b & 0x0F]);
    }
    UTLogWide(UT_LOG_DEVDBG, out);
  } catch (...) {
    out.clear();
  }
}

WideString GetHashedUserName() {
  std::string name = vesk::platform::qualifiedUserName();
  if (name.empty()) return kUnknownDigest;
  UTLog(UT_LOG_DEVDBG, "GetUserName Hashed : ");
  return DigestOrUnknown(Utf16LittleEndian(FromUtf8Lenient(name), false));
}

WideString GetHashedProductID() {
  std::string id = vesk::platform::installationId();
  if (id.empty()) return kUnknownDigest;
  UTLog(UT_LOG_DEVDBG, "GetProductID Hashed : ");
  return DigestOrUnknown(Utf16LittleEndian(FromUtf8Lenient(id), true));
}

WideString GetHashedVolumeSerial() {
  std::uint32_t serial = vesk::platform::systemVolumeSerial();
  if (serial == 0) return kUnknownDigest;
  UTLog(UT_LOG_DEVDBG, "GetVolume Hashed : ");
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((serial >> (8 * i)) & 0xFF);
  return DigestOrUnknown(bytes);
}

bool GetLoginName(WideString& out) {
  std::string name = vesk::platform::loginName();
  if (name.empty()) return false;
  out = FromUtf8Lenient(name);
  return true;
}

bool GetMachineName(WideString& out) {
  std::string name = vesk::platform::computerName();
  if (name.empty()) return false;
  out = FromUtf8Lenient(name);
  return true;
}

void QueryOSInformation(WideString& name, WideString& versionText, WideString& localeId, WideString& domain) {
  try {
    vesk::platform::SystemVersion system = vesk::platform::systemVersion();
    name = FromUtf8Lenient(system.prettyName.empty() ? system.productName : system.prettyName);
    std::string version = std::to_string(system.major) + "." + std::to_string(system.minor) + "." +
                          std::to_string(system.build);
    versionText = FromUtf8Lenient(version + " " + system.kernel + " Build " + std::to_string(system.build));
    localeId = Widen(std::to_string(vesk::platform::localeId(vesk::platform::localeName())));
    std::string found = vesk::platform::domainName();
    if (!found.empty()) {
      UTLog(UT_LOG_DEVDBG, "Domain Found : %s", found.c_str());
      domain = FromUtf8Lenient(found);
    }
  } catch (...) {
  }
}

}  // namespace meterly
