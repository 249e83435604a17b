#pragma once
// The texts of the proxy-credential dialog, by the product's language.

#include <string>
#include <string_view>

namespace meterly {

struct ProxyDialogTexts {
  std::u16string connectTo;  ///< caption prefix; ends with one blank
  std::u16string userName;   ///< label of the user-name box
  std::u16string password;   ///< label of the password box
  std::u16string ok;
  std::u16string cancel;
};

/// The texts of `locale` ("de_DE"), or those of "en_US" when the table has no
/// row for it. Thread-safe.
const ProxyDialogTexts& proxyDialogTexts(std::string_view locale);

/// The dialog's caption: the "connect to" text, a blank and the proxy.
std::u16string proxyDialogCaption(const ProxyDialogTexts& texts, std::u16string_view proxy);

}  // namespace meterly
