#include <gtest/gtest.h>

#include "common/FuncUnit.h"

namespace servicelauncher {

namespace {

struct SwitchCase {
  const wchar_t* CommandLine;
  bool HasR;
  bool HasA;
};

// Names a case in GoogleTest's output. Without it GoogleTest dumps the raw
// bytes, padding included, which valgrind rightly reports as uninitialised.
void PrintTo(const SwitchCase& switchCase, std::ostream* out) {
  *out << testing::PrintToString(switchCase.CommandLine);
}

class ParamPresentTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ParamPresentTest, MatchesWholeParametersWithoutAsciiCase) {
  const auto params = SplitCommandLine(GetParam().CommandLine);
  EXPECT_EQ(ParamPresent(params, L"-r"), GetParam().HasR) << GetParam().CommandLine;
  EXPECT_EQ(ParamPresent(params, L"-a"), GetParam().HasA) << GetParam().CommandLine;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParamPresentTest,
    testing::Values(SwitchCase{L"", false, false},  // no parameters at all, not even the program path
                    SwitchCase{L"launcher.exe", false, false}, SwitchCase{L"launcher.exe -r", true, false},
                    SwitchCase{L"launcher.exe -R", true, false}, SwitchCase{L"launcher.exe -A -R", true, true},
                    SwitchCase{L"launcher.exe -r -r", true, false}, SwitchCase{L"launcher.exe x -a y", false, true},
                    SwitchCase{L"launcher.exe /r", false, false}, SwitchCase{L"launcher.exe r", false, false},
                    SwitchCase{L"launcher.exe --r", false, false}, SwitchCase{L"launcher.exe -r1", false, false},
                    SwitchCase{L"launcher.exe -ra", false, false}, SwitchCase{L"launcher.exe -restart", false, false},
                    // Only a to z fold: a full-width letter or minus is another character.
                    SwitchCase{L"launcher.exe -\xFF41", false, false},
                    SwitchCase{L"launcher.exe \xFF0D"
                               L"a",
                               false, false},
                    SwitchCase{L"launcher.exe -a\x200B", false, false},
                    // Quotes group and are dropped; the program path is never a switch.
                    SwitchCase{L"\"-a\" \"-r\"", true, false}, SwitchCase{L"-a", false, false},
                    SwitchCase{L"launcher.exe \"-a b\"", false, false}, SwitchCase{L"launcher.exe -\"a\"", false, true},
                    SwitchCase{L"launcher.exe\t-a\t", false, true}));

TEST(SplitCommandLineTest, BlanksSeparateAndQuotesGroup) {
  EXPECT_EQ(SplitCommandLine(L"  \"C:\\Program Files\\x.exe\"  -a   \"two words\" a\"b c\"d \"\""),
            (std::vector<std::wstring>{L"C:\\Program Files\\x.exe", L"-a", L"two words", L"ab cd", L""}));
  EXPECT_TRUE(SplitCommandLine(L"   ").empty());
  EXPECT_EQ(SplitCommandLine(L"x \"unclosed -a"), (std::vector<std::wstring>{L"x", L"unclosed -a"}));
}

}  // namespace

}  // namespace servicelauncher
