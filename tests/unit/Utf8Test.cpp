#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Utf8.h"

namespace servicelauncher {

namespace {

TEST(Utf8Test, EncodesUtf16AndReplacesLoneSurrogates) {
  struct EncodeCase {
    std::wstring Text;
    std::string Bytes;
  };
  std::vector<EncodeCase> cases = {
      EncodeCase{L"", ""},
      EncodeCase{L"Code: 5.\r\nAccess is denied.", "Code: 5.\r\nAccess is denied."},
      // The last one-byte code point and the first two-byte one.
      EncodeCase{L"\x7F\u0080", "\x7F\xC2\x80"},
      EncodeCase{L"\u00e9", "\xC3\xA9"},
      EncodeCase{L"\u07ff\u0800", "\xDF\xBF\xE0\xA0\x80"},
      EncodeCase{L"\u20ac", "\xE2\x82\xAC"},
      EncodeCase{L"\uffff", "\xEF\xBF\xBF"},
      // Written as UTF-16 units, whatever the width of wchar_t.
      EncodeCase{{wchar_t(0xD800), wchar_t(0xDC00)}, "\xF0\x90\x80\x80"},
      EncodeCase{{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
      EncodeCase{{wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xF4\x8F\xBF\xBF"},
      EncodeCase{{wchar_t(0xD800), L'a'},
                 "\xEF\xBF\xBD"
                 "a"},
      EncodeCase{{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
      EncodeCase{{wchar_t(0xDC00), wchar_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Where wchar_t has 32 bits a unit is a whole code point: the last one, and one past it.
  if constexpr (sizeof(wchar_t) == 4) {
    const auto unit = [](char32_t value) { return std::wstring(1, static_cast<wchar_t>(value)); };
    cases.push_back({unit(0x10FFFF), "\xF4\x8F\xBF\xBF"});
    cases.push_back({unit(0x110000), "\xEF\xBF\xBD"});
  }
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(Utf8(text), bytes) << testing::PrintToString(text);
  }
}

}  // namespace

}  // namespace servicelauncher
