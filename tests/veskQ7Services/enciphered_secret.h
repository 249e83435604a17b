#pragma once
// What a deployer does to produce the value of VESK_CONSUMER_SECRET: the
// secret enciphered under the pass phrase, as hexadecimal digits.

#include <crypto++/default.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>

#include <string>

namespace q7test {

inline std::string encipher(const std::string& secret, const std::string& passPhrase) {
  std::string hex;
  CryptoPP::StringSource source(
      secret, true,
      new CryptoPP::LegacyEncryptorWithMAC(reinterpret_cast<const CryptoPP::byte*>(passPhrase.data()),
                                           passPhrase.size(),
                                           new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex))));
  return hex;
}

}  // namespace q7test
