// Shared by the fuzz targets: turning the fuzzer's bytes into the wide text
// the product works on, and reporting a disagreement with a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace servicelauncher {

// Each pair of bytes is one UTF-16 code unit, low byte first; an odd last
// byte is dropped. wchar_t is 32 bits on Linux, so every unit simply widens.
[[nodiscard]] inline std::wstring WideFromBytes(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  }
  return text;
}

// Printable ASCII as itself, everything else as \xXXXX, so a report can be
// pasted into a wide string literal. A hexadecimal escape swallows any hex
// digit after it, so the literal is split there.
[[nodiscard]] inline std::string Escaped(std::wstring_view text) {
  std::string out;
  bool afterEscape = false;
  for (const wchar_t ch : text) {
    if (ch >= L' ' && ch < 0x7F && ch != L'\\' && ch != L'"') {
      const bool hexDigit = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
      if (afterEscape && hexDigit) {
        out += "\" L\"";
      }
      out += static_cast<char>(ch);
      afterEscape = false;
    } else {
      afterEscape = true;
      char unit[16];
      std::snprintf(unit, sizeof unit, "\\x%04X", static_cast<unsigned>(ch));
      out += unit;
    }
  }
  return out;
}

// A disagreement is as much a finding as a crash: abort so libFuzzer saves
// the input, after saying which function was wrong and how.
[[noreturn]] inline void ReportMismatch(const char* function, std::wstring_view input, const std::string& detail) {
  std::fprintf(stderr, "\nMISMATCH in %s\n  input:  L\"%s\"\n  %s\n", function, Escaped(input).c_str(), detail.c_str());
  std::abort();
}

}  // namespace servicelauncher
