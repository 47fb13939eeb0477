// Text for messages that take bytes: test failures, exceptions' what().
#pragma once

#include <string>
#include <string_view>

namespace servicelauncher {

// The ASCII characters as they are, every other one (a null included) as '?'.
[[nodiscard]] inline std::string Narrow(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const wchar_t ch : text) {
    narrow += ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return narrow;
}

}  // namespace servicelauncher
