#include <gtest/gtest.h>

#include "common/Utf8.h"

namespace servicelauncher {

namespace {

TEST(Utf8Test, EncodesUtf16AndReplacesLoneSurrogates) {
  struct EncodeCase {
    std::wstring Text;
    std::string Bytes;
  };
  for (const auto& [text, bytes] : {
           EncodeCase{L"", ""},
           EncodeCase{L"Code: 5.\r\nAccess is denied.", "Code: 5.\r\nAccess is denied."},
           EncodeCase{L"\u00e9", "\xC3\xA9"},
           EncodeCase{L"\u07ff\u0800", "\xDF\xBF\xE0\xA0\x80"},
           EncodeCase{L"\u20ac", "\xE2\x82\xAC"},
           EncodeCase{L"\uffff", "\xEF\xBF\xBF"},
           // Written as UTF-16 units, whatever the width of wchar_t.
           EncodeCase{{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
           EncodeCase{{wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xF4\x8F\xBF\xBF"},
           EncodeCase{{wchar_t(0xD800), L'a'},
                      "\xEF\xBF\xBD"
                      "a"},
           EncodeCase{{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
           EncodeCase{{wchar_t(0xDC00), wchar_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(Utf8(text), bytes);
  }
}

}  // namespace

}  // namespace servicelauncher
