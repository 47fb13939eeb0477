// Hostile or odd input from every side the launcher takes it from: the command
// line, the prompt's answer and "AppData". Whatever it is given, it must end
// quickly with exit code 0 and do what the input, read strictly, asks for.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"
#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

// Hostile input must not slow a run down: one slower than the slowest is
// ended there, well before the helper's default, and fails as unfinished.
constexpr std::uint32_t RunTimeoutMs = SlowestRunMs;
// CreateProcessW's limit on the whole command line, terminator included.
constexpr std::size_t CommandLineLimit = 32767;

[[nodiscard]] std::string ReadTextFile(const std::wstring& path) {
  const UniqueHFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) {
    return {};
  }
  std::string content(4096, '\0');
  DWORD read = 0;
  ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  content.resize(read);
  return content;
}

// A configured port of 8081, so that "-a" on a running service shows as one
// stop and one start on 8081, and no switch as nothing at all.
class BadInputTest : public CleanMachineFixture {
 protected:
  void SetUp() override {
    CleanMachineFixture::SetUp();
    WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  }

  void ExpectRestartedOnConfiguredPort() {
    EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
    EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}});
  }

  void ExpectServiceLeftAlone() {
    EXPECT_TRUE(Events().empty()) << "no stop, no start";
    EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
  }
};

TEST_F(BadInputTest, SwitchAtTheEndOfANearlyFullCommandLineIsFound) {
  // Hundreds of parameters that come close to the switches without being
  // one: "-a" and "-r" with more after them, and both inside quotes with blanks.
  const std::wstring program = JoinCommandLine(std::vector<std::wstring>{LauncherExe()});
  std::wstring rawArgs;
  int parameters = 0;
  for (; program.size() + rawArgs.size() < 30000; ++parameters) {
    const std::wstring tail = std::to_wstring(parameters) + std::wstring(40, L'x');
    switch (parameters % 3) {
      case 0:
        rawArgs += L"\"-r -a " + tail + L"\" ";
        break;
      case 1:
        rawArgs += L"-a" + tail + L' ';
        break;
      default:
        rawArgs += L"-r" + tail + L' ';
        break;
    }
  }
  rawArgs += L"-a";
  ASSERT_GE(parameters, 500);
  ASSERT_LT(program.size() + 1 + rawArgs.size(), CommandLineLimit);
  InstallService();
  RunService();

  const LauncherRun run = Run({.RawArgs = rawArgs, .TimeoutMs = RunTimeoutMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  ExpectRestartedOnConfiguredPort();
}

struct CommandLineCase {
  const char* Name;
  // What follows the program's path, exactly as the launcher gets it.
  const wchar_t* RawArgs;
  bool IsSwitchA;
};

void PrintTo(const CommandLineCase& test, std::ostream* out) { *out << test.Name; }

class CommandLineCases : public BadInputTest, public testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineCases, SplitByBlanksAndDoubleQuotesOnly) {
  InstallService();
  RunService();

  const LauncherRun run = Run({.RawArgs = GetParam().RawArgs, .TimeoutMs = RunTimeoutMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  // It did start up, whatever the command line asked for.
  EXPECT_TRUE(FolderExists(UserFolder()));
  if (GetParam().IsSwitchA) {
    ExpectRestartedOnConfiguredPort();
  } else {
    ExpectServiceLeftAlone();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, CommandLineCases,
    testing::Values(
        // Double quotes group and are dropped wherever they stand.
        CommandLineCase{"QuotedSwitch", LR"("-a")", true}, CommandLineCase{"QuotedLetter", LR"(-"a")", true},
        CommandLineCase{"EmptyQuotesInside", LR"(-""a)", true},
        CommandLineCase{"QuotedBlankMakesOneParameter", LR"("-a b")", false},
        // An unclosed quote runs to the end of the line.
        CommandLineCase{"UnclosedQuoteSwallowsTheSwitch", LR"("-x -a)", false},
        CommandLineCase{"UnclosedQuoteAroundTheSwitchAlone", LR"(-x "-a)", true},
        // A backslash escapes nothing: the quote after it closes the group,
        // which the C run-time's rules would have kept open over "-a".
        CommandLineCase{"BackslashBeforeQuote", LR"("x\" -a)", true}, CommandLineCase{"TabSeparates", L"-x\t-a", true},
        // Look-alikes: only ASCII letters fold, and only blanks separate.
        CommandLineCase{"FullWidthLetter", L"-\uFF41", false}, CommandLineCase{"FullWidthMinus", L"\uFF0Da", false},
        CommandLineCase{"ZeroWidthSpaceAfter", L"-a\u200B", false},
        CommandLineCase{"NoBreakSpaceAfter", L"-a\u00A0", false}),
    [](const testing::TestParamInfo<CommandLineCase>& test) { return test.param.Name; });

struct AnswerCase {
  const char* Name;
  std::wstring Typed;
  Args SecondStart;
};

void PrintTo(const AnswerCase& test, std::ostream* out) { *out << test.Name; }

class AnswerCases : public BadInputTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerCases, AnythingButAStrictInt32GivesTheDefaultPort) {
  InstallService({L"--exit-after", L"100"});

  const LauncherRun run =
      Run({.Args = {L"-r"}, .PromptReplies = {{.Typed = GetParam().Typed}}, .TimeoutMs = RunTimeoutMs});

  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0u);
  ASSERT_EQ(run.Dialogs.size(), 1u);
  EXPECT_EQ(run.Dialogs.front().Kind, DialogKind::Prompt);
  // The whole answer was in the box when OK was pressed.
  EXPECT_EQ(run.Dialogs.front().Answer, GetParam().Typed);
  EXPECT_EQ(Starts(), (std::vector<Args>{{L"51481"}, GetParam().SecondStart}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerCases,
    testing::Values(AnswerCase{"TenThousandDigits", std::wstring(10000, L'9'), {L"51481"}},
                    AnswerCase{"TenThousandLetters", std::wstring(10000, L'q'), {L"51481"}},
                    // Only a launcher that read all 10,000 characters sees 9000;
                    // any cut leaves zeros, which start without an argument.
                    AnswerCase{"TenThousandWithLeadingZeros", std::wstring(9996, L'0') + L"9000", {L"9000"}},
                    AnswerCase{"HexPastInt32", L"$FFFFFFFF", {L"51481"}},
                    AnswerCase{"DecimalPastInt32", L"2147483648", {L"51481"}},
                    AnswerCase{"LargestInt32", L"2147483647", {L"2147483647"}},
                    AnswerCase{"ArabicIndicDigits", L"\u0669\u0660\u0660\u0660", {L"51481"}}),
    [](const testing::TestParamInfo<AnswerCase>& test) { return test.param.Name; });

struct AppDataCase {
  const char* Name;
  // Makes the "AppData" the launcher gets, below the test's scratch folder.
  std::function<std::wstring(const ScratchFolder& scratch)> Make;
  // What else must hold after the run, given that "AppData".
  std::function<void(const std::wstring& appData)> Check;
};

void PrintTo(const AppDataCase& test, std::ostream* out) { *out << test.Name; }

class HostileAppDataCases : public BadInputTest, public testing::WithParamInterface<AppDataCase> {};

TEST_P(HostileAppDataCases, AreNoErrorAndTheSequenceRuns) {
  const std::wstring appData = GetParam().Make(Scratch());
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}, .AppData = appData, .TimeoutMs = RunTimeoutMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  ExpectRestartedOnConfiguredPort();
  GetParam().Check(appData);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, HostileAppDataCases,
    testing::Values(AppDataCase{"PastMaxPath",
                                [](const ScratchFolder& scratch) {
                                  // Short levels, so only the whole path is too long: 300 characters.
                                  std::wstring appData = scratch.Path();
                                  while (appData.size() < 300) {
                                    appData += L'\\';
                                    appData += std::wstring(std::min<std::size_t>(20, 300 - appData.size()), L'd');
                                  }
                                  EXPECT_EQ(appData.size(), 300u);
                                  return appData;
                                },
                                [](const std::wstring& appData) {
                                  // Whether the folder could be made depends on the system's
                                  // long-path support; recorded, not asserted.
                                  testing::Test::RecordProperty(
                                      "UserFolderMade",
                                      FolderExists(appData + L"\\Norvane\\Glyphtag.NET") ? "yes" : "no");
                                }},
                    // NTFS and the usual Unix file systems take at most 255 per name.
                    AppDataCase{"NameTooLongForAnyFileSystem",
                                [](const ScratchFolder& scratch) { return scratch / std::wstring(256, L'd'); },
                                [](const std::wstring& appData) { EXPECT_FALSE(FolderExists(appData)); }},
                    AppDataCase{"AFileThatIsLeftUntouched",
                                [](const ScratchFolder& scratch) {
                                  std::wstring file = scratch / L"Roaming";
                                  WriteTextFile(file, "a file, not a folder\r\n");
                                  return file;
                                },
                                [](const std::wstring& file) {
                                  EXPECT_TRUE(FileExists(file));
                                  EXPECT_EQ(ReadTextFile(file), "a file, not a folder\r\n");
                                }}),
    [](const testing::TestParamInfo<AppDataCase>& test) { return test.param.Name; });

}  // namespace

}  // namespace servicelauncher
