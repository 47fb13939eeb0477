#include "common/StrToInt.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace servicelauncher {

namespace {

[[nodiscard]] int DigitValue(wchar_t ch, int base) noexcept {
  int value = 99;
  if (ch >= L'0' && ch <= L'9') {
    value = ch - L'0';
  } else if (base == 16 && ch >= L'a' && ch <= L'f') {
    value = ch - L'a' + 10;
  } else if (base == 16 && ch >= L'A' && ch <= L'F') {
    value = ch - L'A' + 10;
  }
  return value < base ? value : -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::wstring_view text) noexcept {
  while (!text.empty() && text.front() == L' ') {
    text.remove_prefix(1);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text.front() == L'$' || text.front() == L'x' || text.front() == L'X')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // Accumulate in 64 bits and stop as soon as the magnitude leaves the
  // 32-bit range, so a long run of digits can never overflow.
  constexpr std::int64_t Limit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (const wchar_t ch : text) {
    const int digit = DigitValue(ch, base);
    if (digit < 0) {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > Limit) {
      return std::nullopt;
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(std::wstring_view text) {
  if (const auto value = TryStrToInt(text)) {
    return *value;
  }
  // Built by appending: a text put in front of a string costs the exe a
  // library object (docs/decisions/0012-the-standard-library-as-it-ships.md).
  std::wstring message = L"'";
  message.append(text).append(L"' is not a valid integer value");
  throw EConvertError(std::move(message));
}

std::wstring IntToStr(std::int32_t value) {
  // Sign and ten digits. std::to_chars rather than std::to_wstring, whose
  // wide formatting goes through swprintf and the C runtime's whole printf.
  std::array<char, 11> digits{};
  const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return {digits.data(), written.ptr};
}

}  // namespace servicelauncher
