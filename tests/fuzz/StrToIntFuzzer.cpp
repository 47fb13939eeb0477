// TryStrToInt and StrToInt against a slow reference that checks the form one
// explicit step at a time and judges the range on the digit string itself.
// Byte-pair text rarely happens to be a number, so the first five bytes also
// describe one directly (a value and how to write it), which must read back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "common/StrToInt.h"
#include "platform/Errors.h"

namespace servicelauncher {

namespace {

// The digit's value in base 16, or -1; only ASCII letters count.
[[nodiscard]] int HexDigitValue(wchar_t ch) {
  constexpr std::wstring_view Lower = L"0123456789abcdef";
  constexpr std::wstring_view Upper = L"0123456789ABCDEF";
  for (std::size_t i = 0; i < Lower.size(); ++i) {
    if (ch == Lower[i] || ch == Upper[i]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

[[nodiscard]] std::optional<std::int32_t> ReferenceStrToInt(std::wstring_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == L' ') {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && text[at] == L'-') {
    negative = true;
    ++at;
  } else if (at < text.size() && text[at] == L'+') {
    ++at;
  }
  std::wstring_view rest = text.substr(at);

  int base = 10;
  for (const std::wstring_view prefix : {L"0x", L"0X", L"$", L"x", L"X"}) {
    if (rest.size() >= prefix.size() && rest.substr(0, prefix.size()) == prefix) {
      base = 16;
      rest = rest.substr(prefix.size());
      break;
    }
  }

  if (rest.empty()) {
    return std::nullopt;
  }
  std::string digits;  // the values, one per character
  for (const wchar_t ch : rest) {
    const int value = HexDigitValue(ch);
    if (value < 0 || value >= base) {
      return std::nullopt;
    }
    digits += static_cast<char>(value);
  }

  // Leading zeros never change the value; beyond that, more digits than
  // 2^31 has cannot be in range, whatever they are.
  const std::size_t firstNonZero = digits.find_first_not_of('\0');
  if (firstNonZero == std::string::npos) {
    return 0;
  }
  digits.erase(0, firstNonZero);
  const std::size_t maxDigits = base == 10 ? 10 : 8;  // 2147483648, 80000000
  if (digits.size() > maxDigits) {
    return std::nullopt;
  }
  __int128 magnitude = 0;
  for (const char value : digits) {
    magnitude = magnitude * base + value;
  }
  const __int128 signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(signedValue);
}

[[nodiscard]] std::string Describe(const std::optional<std::int32_t>& value) {
  return value ? std::to_string(*value) : std::string("failure");
}

// Writes value the way flags say: leading blanks, an explicit plus, a hex
// prefix and letter case, leading zeros.
[[nodiscard]] std::wstring Written(std::int32_t value, std::uint8_t flags) {
  constexpr std::wstring_view Prefixes[] = {L"", L"$", L"x", L"X", L"0x", L"0X", L"", L"$"};
  const std::wstring_view prefix = Prefixes[flags & 7];
  const bool hex = !prefix.empty();
  const bool upper = (flags & 8) != 0;
  std::wstring text(static_cast<std::size_t>(flags >> 6), L' ');
  if (value < 0) {
    text += L'-';
  } else if ((flags & 16) != 0) {
    text += L'+';
  }
  text += prefix;
  if ((flags & 32) != 0) {
    text += L"00";
  }
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const std::uint32_t base = hex ? 16 : 10;
  std::wstring digits;
  do {
    const std::uint32_t digit = magnitude % base;
    digits.insert(digits.begin(), digit < 10 ? static_cast<wchar_t>(L'0' + digit)
                                             : static_cast<wchar_t>((upper ? L'A' : L'a') + digit - 10));
    magnitude /= base;
  } while (magnitude != 0);
  return text + digits;
}

void CheckAgainstReference(const std::wstring& text) {
  const auto expected = ReferenceStrToInt(text);
  const auto actual = TryStrToInt(text);
  if (actual != expected) {
    ReportMismatch("TryStrToInt", text, "expected " + Describe(expected) + ", got " + Describe(actual));
  }
}

}  // namespace

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 5) {
    const auto value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    const std::wstring written = Written(value, data[4]);
    CheckAgainstReference(written);
    if (TryStrToInt(written) != value) {
      ReportMismatch("TryStrToInt", written, "does not read back " + std::to_string(value));
    }
  }

  const std::wstring text = WideFromBytes(data, size);
  CheckAgainstReference(text);
  const auto expected = ReferenceStrToInt(text);

  // The raising variant agrees, and names the text it refused.
  try {
    const std::int32_t value = StrToInt(text);
    if (!expected || value != *expected) {
      ReportMismatch("StrToInt", text, "expected " + Describe(expected) + ", got " + std::to_string(value));
    }
  } catch (const EConvertError& error) {
    if (expected) {
      ReportMismatch("StrToInt", text, "raised for a valid number " + std::to_string(*expected));
    }
    if (error.Message() != L"'" + text + L"' is not a valid integer value") {
      ReportMismatch("StrToInt", text, "wrong message: " + Escaped(error.Message()));
    }
  }
  return 0;
}

}  // namespace servicelauncher

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return servicelauncher::TestOneInput(data, size);
}
