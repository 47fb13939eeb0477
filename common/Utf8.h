// UTF-16 to UTF-8, for text that leaves the program as bytes.
#pragma once

#include <string>
#include <string_view>

namespace servicelauncher {

// A surrogate without its partner becomes U+FFFD, so that the result is
// always well-formed UTF-8.
[[nodiscard]] std::string Utf8(std::wstring_view text);

}  // namespace servicelauncher
