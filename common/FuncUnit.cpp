/*
 * Cuts a raw command line into parameters and looks for a switch among them; both functions rely
 * on element 0 being the program path.
 */
#include "common/FuncUnit.h"

#include <algorithm>

namespace servicelauncher {

namespace {

[[nodiscard]] constexpr bool IsBlank(wchar_t ch) noexcept { return ch <= L' '; }

[[nodiscard]] constexpr wchar_t UpperAscii(wchar_t ch) noexcept {
  return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

[[nodiscard]] bool SameText(std::wstring_view a, std::wstring_view b) noexcept {
  return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> params;
  std::size_t at = 0;
  while (true) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) {
      ++at;
    }
    if (at == commandLine.size()) {
      return params;
    }
    std::wstring param;
    bool quoted = false;
    // A quote only toggles grouping, even in mid-word, so a"b c"d gives the one parameter ab cd.
    // An unclosed quote runs to the end of the line, and a bare "" gives an empty parameter.
    for (; at < commandLine.size() && (quoted || !IsBlank(commandLine[at])); ++at) {
      if (commandLine[at] == L'"') {
        quoted = !quoted;
      } else {
        param += commandLine[at];
      }
    }
    params.push_back(std::move(param));
  }
}

bool ParamPresent(std::span<const std::wstring> params, std::wstring_view Switch) noexcept {
  // Taking subspan(1) of an empty span is undefined, so an empty list is answered first.
  if (params.empty()) {
    return false;
  }
  return std::ranges::any_of(params.subspan(1),
                             [Switch](const std::wstring& param) { return SameText(param, Switch); });
}

}  // namespace servicelauncher
