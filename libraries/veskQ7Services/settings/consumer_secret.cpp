#include "SignOnSettings.h"

#include <crypto++/default.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>

std::optional<QString> decipherConsumerSecret(const QString& hexText, const QString& passPhrase) {
  const std::string hex = hexText.toStdString();
  const std::string phrase = passPhrase.toStdString();
  if (hex.empty()) return std::nullopt;
  std::string plain;
  try {
    CryptoPP::StringSource source(hex, true,
                                  new CryptoPP::HexDecoder(new CryptoPP::LegacyDecryptorWithMAC(
                                      reinterpret_cast<const CryptoPP::byte*>(phrase.data()), phrase.size(),
                                      new CryptoPP::StringSink(plain))));
  } catch (...) {
    // A damaged text, a wrong pass phrase and a failed MAC check all land here.
    return std::nullopt;
  }
  if (plain.empty()) return std::nullopt;
  return QString::fromUtf8(plain.data(), static_cast<int>(plain.size()));
}
