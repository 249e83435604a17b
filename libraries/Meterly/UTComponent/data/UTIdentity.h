#pragma once
// Who and where: plain names and SHA-256 digests that single out a user
// account, an installation and a system volume without sending them.

#include <cstddef>
#include <string>

#include "util/UTUtilities.h"

namespace meterly {

inline constexpr char16_t kUnknownDigest[] = u"UNKNOWN";

/// SHA-256 of the bytes as 64 upper-case hexadecimal digits.
void HashToHex(const unsigned char* bytes, std::size_t length, WideString& out);

/// Digest of the domain-qualified user name (UTF-16LE, no terminator), or "UNKNOWN".
WideString GetHashedUserName();
/// Digest of the installation id (UTF-16LE with its terminating zero), or "UNKNOWN".
WideString GetHashedProductID();
/// Digest of the system volume's 32-bit serial (4 bytes, little-endian), or "UNKNOWN".
WideString GetHashedVolumeSerial();

/// False, output unchanged, when the name cannot be read.
bool GetLoginName(WideString& out);
bool GetMachineName(WideString& out);

/// Fills the operating-system name, version text ("12.0.0 Linux 6.1.0 Build 0"),
/// locale id in decimal ("1033") and the machine's domain; values it cannot
/// read stay as they were.
void QueryOSInformation(WideString& name, WideString& versionText, WideString& localeId, WideString& domain);

}  // namespace meterly
