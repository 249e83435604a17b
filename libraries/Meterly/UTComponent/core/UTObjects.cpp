#include "core/UTObjects.h"

#include <cstring>
#include <new>
#include <string>

namespace meterly {

void OwnedVeskString::Assign(const veskSTRING& value) {
  // Copy first, release second: `value` may be this object's own record.
  std::unique_ptr<char16_t[]> copy;
  if (value.text && (value.length > 0 || value.length == -1)) {
    std::size_t length = value.length > 0 ? static_cast<std::size_t>(value.length)
                                          : std::char_traits<char16_t>::length(value.text);
    // A setter is called by the host: no exception may leave it, so a copy
    // that cannot be allocated leaves null text.
    copy.reset(new (std::nothrow) char16_t[length + 1]);
    if (copy) {
      std::memcpy(copy.get(), value.text, length * sizeof(char16_t));
      copy[length] = u'\0';
    }
  }
  std::int32_t length = value.length;
  text_ = std::move(copy);
  record_.text = text_.get();
  record_.length = length;
}

}  // namespace meterly
