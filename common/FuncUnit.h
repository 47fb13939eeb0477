// Command-line helpers: splitting the command line and testing for a switch.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servicelauncher {

// Splits a command line the way the program's parameters are numbered:
// blanks separate, double quotes group and are dropped. Element 0 is the
// program path.
[[nodiscard]] std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// True when one of params[1..] equals Switch, ASCII letters compared without
// case and every other character by code. The program path is not examined.
[[nodiscard]] bool ParamPresent(std::span<const std::wstring> params, std::wstring_view Switch) noexcept;

}  // namespace servicelauncher
