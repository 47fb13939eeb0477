// The switch dispatch, and the failures that end a sequence in the error box.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/Product.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

// CreateProcessW's limit on the whole command line, terminator included.
constexpr std::size_t CommandLineLimit = 32767;

// A configured port of 8081, so that "-a" on a running service shows as one
// stop and one start on 8081, and no switch as nothing at all.
class DispatchTest : public CleanMachineFixture {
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

TEST_F(DispatchTest, ServiceThatIsNotInstalledIsPolledThenReportedWithoutAPrompt) {
  const LauncherRun run = Run({.Args = {L"-r"}});

  ASSERT_TRUE(FinishedWithOneErrorBox(run, ExpectedOsErrorText(ERROR_SERVICE_DOES_NOT_EXIST)));
  EXPECT_GE(run.Dialogs.front().Tick, run.StartTick + AllPollsMs);
  EXPECT_LT(run.Dialogs.front().Tick, run.StartTick + SlowestRunMs);
}

TEST_F(DispatchTest, ServiceThatIgnoresTheStopIsReportedAsAlreadyRunningAfterThePolls) {
  InstallService({L"--ignore-stop"});
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  ASSERT_TRUE(FinishedWithOneErrorBox(run, ExpectedOsErrorText(ERROR_SERVICE_ALREADY_RUNNING)));
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  EXPECT_TRUE(Starts().empty());
  const auto stop = FirstEvent("control");
  ASSERT_TRUE(stop && !run.Dialogs.empty());
  EXPECT_GE(run.Dialogs.front().Tick, stop->Tick + AllPollsMs);
  EXPECT_LT(run.Dialogs.front().Tick, stop->Tick + SlowestRunMs);
}

TEST_F(DispatchTest, WithBothSwitchesTheDefaultPortSequenceRunsFirst) {
  InstallService();

  // "-a" first on the command line: the order is the program's, not the user's.
  const LauncherRun run = Run({.Args = {L"-a", L"-r"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Starts(), (std::vector<Args>{{L"51481"}, {L"8081"}}));
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  const auto firstStart = FirstEvent("start");
  const auto stop = FirstEvent("control");
  ASSERT_TRUE(firstStart && stop);
  // "-r" had finished its half-second check before "-a" stopped the service.
  EXPECT_GE(stop->Tick + TickSlackMs, firstStart->Tick + 500);
}

TEST_F(DispatchTest, FailureInTheDefaultPortSequenceEndsTheRunBeforeTheConfiguredOne) {
  InstallService({L"--ignore-stop"});
  RunService();

  const LauncherRun run = Run({.Args = {L"-r", L"-a"}});

  ASSERT_TRUE(FinishedWithOneErrorBox(run, ExpectedOsErrorText(ERROR_SERVICE_ALREADY_RUNNING)));
  // "-a" would have sent a second stop.
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  EXPECT_TRUE(Starts().empty());
}

// A command line, as the launcher gets it after its own path, with or without
// "-a": whatever it holds, the run ends quickly with exit code 0, having made
// the folder, and restarts the service on the configured port or leaves it
// alone.
struct CommandLineCase {
  const char* Name;
  std::optional<std::wstring> RawArgs;  // no parameters at all when not set
  bool IsSwitchA;
};

void PrintTo(const CommandLineCase& test, std::ostream* out) { *out << test.Name; }

class CommandLineCases : public DispatchTest, public testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineCases, AreSplitByBlanksAndDoubleQuotesAndMatchedWholeWithoutAsciiCase) {
  InstallService();
  RunService();

  const LauncherRun run = Run({.RawArgs = GetParam().RawArgs, .TimeoutMs = SlowestRunMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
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
        CommandLineCase{"None", std::nullopt, false}, CommandLineCase{"UpperCase", L"-A", true},
        // Only a whole parameter is a switch.
        CommandLineCase{"SlashR", L"/r", false}, CommandLineCase{"Combined", L"-ra", false},
        CommandLineCase{"DoubleDash", L"--a", false}, CommandLineCase{"LongerWord", L"-restart", false},
        CommandLineCase{"Quoted", LR"("-r x")", false},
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

TEST_F(DispatchTest, SwitchAtTheEndOfANearlyFullCommandLineIsFound) {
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

  const LauncherRun run = Run({.RawArgs = rawArgs, .TimeoutMs = SlowestRunMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  ExpectRestartedOnConfiguredPort();
}

}  // namespace

}  // namespace servicelauncher
