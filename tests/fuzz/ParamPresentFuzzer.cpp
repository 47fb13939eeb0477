// SplitCommandLine and ParamPresent against references written another way:
// a character-at-a-time state machine for the split and an index loop with
// its own ASCII fold for the switch test.
//
// Input: the first code unit modulo 17 is the switch's length, the next units
// are the switch, the rest is the command line. "-r" and "-a" are always
// tried as well, since those are the switches that matter, and so is every
// parameter with its letters' case swapped: ASCII only (which must match)
// and also in Latin-1 and full width (which must not, unless the parameter
// has no such letters).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "common/FuncUnit.h"

namespace servicelauncher {

namespace {

// Every code up to the space separates; a double quote toggles grouping and
// is never part of a parameter; a quoted "" still makes an (empty) parameter.
[[nodiscard]] std::vector<std::wstring> ReferenceSplit(std::wstring_view commandLine) {
  std::vector<std::wstring> params;
  std::wstring current;
  bool inParam = false;
  bool quoted = false;
  for (const wchar_t ch : commandLine) {
    if (ch == L'"') {
      quoted = !quoted;
      inParam = true;
    } else if (ch <= L' ' && !quoted) {
      if (inParam) {
        params.push_back(current);
        current.clear();
        inParam = false;
      }
    } else {
      current.push_back(ch);
      inParam = true;
    }
  }
  if (inParam) {
    params.push_back(current);
  }
  return params;
}

// a to z lose the 0x20 bit; nothing else changes.
[[nodiscard]] wchar_t FoldAscii(wchar_t ch) {
  return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch & ~0x20) : ch;
}

// Swaps the case of a to z and A to Z, and with otherLetters also of the
// Latin-1 and full-width letters.
[[nodiscard]] std::wstring SwapCase(std::wstring_view text, bool otherLetters) {
  std::wstring swapped(text);
  for (wchar_t& ch : swapped) {
    const bool ascii = (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
    const bool latin1 = ch >= 0xC0 && ch <= 0xFE && ch != 0xD7 && ch != 0xF7 && ch != 0xDF;
    if (ascii || (otherLetters && latin1)) {
      ch ^= 0x20;
    } else if (otherLetters && ch >= 0xFF21 && ch <= 0xFF3A) {
      ch += 0x20;
    } else if (otherLetters && ch >= 0xFF41 && ch <= 0xFF5A) {
      ch -= 0x20;
    }
  }
  return swapped;
}

[[nodiscard]] bool ReferenceParamPresent(const std::vector<std::wstring>& params, std::wstring_view Switch) {
  for (std::size_t i = 1; i < params.size(); ++i) {
    const std::wstring& param = params[i];
    if (param.size() != Switch.size()) {
      continue;
    }
    std::size_t same = 0;
    while (same < param.size() && FoldAscii(param[same]) == FoldAscii(Switch[same])) {
      ++same;
    }
    if (same == param.size()) {
      return true;
    }
  }
  return false;
}

[[nodiscard]] std::string Describe(const std::vector<std::wstring>& params) {
  std::string out = std::to_string(params.size()) + " parameter(s):";
  for (const auto& param : params) {
    out += " [" + Escaped(param) + "]";
  }
  return out;
}

void CheckSwitch(const std::wstring& commandLine, const std::vector<std::wstring>& params, std::wstring_view Switch) {
  const bool expected = ReferenceParamPresent(params, Switch);
  const bool actual = ParamPresent(params, Switch);
  if (actual != expected) {
    ReportMismatch("ParamPresent", commandLine,
                   "switch [" + Escaped(Switch) + "]: expected " + (expected ? "present" : "absent") + ", got " +
                       (actual ? "present" : "absent"));
  }
}

}  // namespace

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring input = WideFromBytes(data, size);
  if (input.empty()) {
    return 0;
  }
  const std::size_t switchLength = std::min<std::size_t>(static_cast<std::size_t>(input[0]) % 17, input.size() - 1);
  const std::wstring Switch = input.substr(1, switchLength);
  const std::wstring commandLine = input.substr(1 + switchLength);

  const std::vector<std::wstring> params = SplitCommandLine(commandLine);
  const std::vector<std::wstring> expected = ReferenceSplit(commandLine);
  if (params != expected) {
    ReportMismatch("SplitCommandLine", commandLine,
                   "expected " + Describe(expected) + "\n  got      " + Describe(params));
  }
  std::size_t kept = 0;
  for (const auto& param : params) {
    if (param.find(L'"') != std::wstring::npos) {
      ReportMismatch("SplitCommandLine", commandLine, "a double quote was kept: " + Describe(params));
    }
    kept += param.size();
  }
  if (kept > commandLine.size()) {
    ReportMismatch("SplitCommandLine", commandLine, "more characters out than in: " + Describe(params));
  }

  for (const std::wstring_view tried :
       {std::wstring_view(Switch), std::wstring_view(L"-r"), std::wstring_view(L"-a")}) {
    CheckSwitch(commandLine, params, tried);
    // The program path is never examined, even when it is the switch itself.
    if (!params.empty()) {
      std::vector<std::wstring> pathIsSwitch = params;
      pathIsSwitch[0] = std::wstring(tried);
      CheckSwitch(commandLine, pathIsSwitch, tried);
    }
  }
  for (std::size_t i = 1; i < params.size() && i <= 8; ++i) {
    CheckSwitch(commandLine, params, SwapCase(params[i], false));
    CheckSwitch(commandLine, params, SwapCase(params[i], true));
  }
  if (ParamPresent(std::span<const std::wstring>(), Switch)) {
    ReportMismatch("ParamPresent", commandLine, "found a switch in no parameters at all");
  }
  return 0;
}

}  // namespace servicelauncher

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return servicelauncher::TestOneInput(data, size);
}
