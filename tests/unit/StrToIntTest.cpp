#include <gtest/gtest.h>

#include "common/StrToInt.h"

namespace servicelauncher {

namespace {

struct ParseCase {
  const wchar_t* Text;
  std::optional<std::int32_t> Value;
};

// Names a case in GoogleTest's output instead of a dump of its raw bytes,
// whose padding is uninitialised.
void PrintTo(const ParseCase& parseCase, std::ostream* out) { *out << testing::PrintToString(parseCase.Text); }

class StrToIntTest : public testing::TestWithParam<ParseCase> {};

TEST_P(StrToIntTest, AcceptsExactlyTheStrictForms) {
  EXPECT_EQ(TryStrToInt(GetParam().Text), GetParam().Value) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    testing::Values(ParseCase{L"9000", 9000}, ParseCase{L"0", 0}, ParseCase{L"007", 7}, ParseCase{L"   51481", 51481},
                    ParseCase{L"+12", 12}, ParseCase{L"-5", -5}, ParseCase{L"$1F", 31}, ParseCase{L"x1f", 31},
                    ParseCase{L"X1F", 31}, ParseCase{L"0x1F", 31}, ParseCase{L"0XfF", 255}, ParseCase{L"-$10", -16},
                    ParseCase{L"2147483647", 2147483647}, ParseCase{L"-2147483648", INT32_MIN},
                    ParseCase{L"$7FFFFFFF", 2147483647}, ParseCase{L"-$80000000", INT32_MIN},
                    // Each end of both letter ranges, and the character just below each.
                    ParseCase{L"0xabcdef", 0xABCDEF}, ParseCase{L"$ABCDEF", 0xABCDEF}, ParseCase{L"$`", std::nullopt},
                    ParseCase{L"$@", std::nullopt},
                    ParseCase{L"99999", 99999},  // no port-range check: the service decides
                    // Failures: empty, blanks, garbage, trailing text, and one past each limit.
                    ParseCase{L"", std::nullopt}, ParseCase{L"   ", std::nullopt}, ParseCase{L"abc", std::nullopt},
                    ParseCase{L"12 ", std::nullopt}, ParseCase{L"12a", std::nullopt}, ParseCase{L"- 5", std::nullopt},
                    ParseCase{L"\t5", std::nullopt}, ParseCase{L"+", std::nullopt}, ParseCase{L"$", std::nullopt},
                    ParseCase{L"0x", std::nullopt}, ParseCase{L"$G", std::nullopt}, ParseCase{L"1e3", std::nullopt},
                    ParseCase{L"2147483648", std::nullopt}, ParseCase{L"-2147483649", std::nullopt},
                    ParseCase{L"$80000000", std::nullopt}, ParseCase{L"$FFFFFFFF", std::nullopt},
                    ParseCase{L"99999999999999999999999", std::nullopt},
                    ParseCase{L"\x0665\x0660", std::nullopt}));  // Arabic-Indic digits are not digits here

TEST(IntToStrTest, WritesDecimalWithASignOnlyWhenNegative) {
  for (const std::int32_t value : {0, 7, 51481, -5, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(StrToInt(IntToStr(value)), value) << value;
  }
  EXPECT_EQ(IntToStr(INT32_MIN), L"-2147483648");
  EXPECT_EQ(IntToStr(8080), L"8080");
}

TEST(StrToIntRaisingTest, RaisesEConvertErrorForANonNumber) {
  EXPECT_EQ(StrToInt(L"$10"), 16);
  EXPECT_THROW((void)StrToInt(L"abc"), EConvertError);
}

}  // namespace

}  // namespace servicelauncher
