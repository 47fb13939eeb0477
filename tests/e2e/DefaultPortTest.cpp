// "-r": restart the service on the default port, check half a second later
// that it runs, and ask the user for a port when it does not.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/standin/StandInControl.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

constexpr wchar_t PromptText[] =
    L"You must manually specify a port for connecting to service\r\n"
    L"If are not assured, please contact your system administrator.";

class DefaultPortTest : public CleanMachineFixture {};

TEST_F(DefaultPortTest, StoppedHealthyServiceIsStartedOnceOnTheDefaultPortWithoutAPrompt) {
  InstallService();

  const LauncherRun run = Run({.Args = {L"-r"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Starts(), std::vector<Args>{{L"51481"}});
  EXPECT_TRUE(Controls().empty());
  // It waited half a second before it looked again, in five 100 ms steps:
  // a sixth, as a wait on a lagging clock took, would end it 100 ms later.
  // What follows the wait (one state query, the end of the process) takes
  // a few milliseconds, far less than a step (510 to 515 ms in all under
  // Wine 8, where the wait on the tick count gave 610 to 615 in most runs).
  const auto start = FirstEvent("start");
  ASSERT_TRUE(start);
  EXPECT_GE(run.EndTick + TickSlackMs, start->Tick + 500);
  EXPECT_LT(run.EndTick, start->Tick + 600) << "the half-second wait took a sixth step";
}

TEST_F(DefaultPortTest, RunningHealthyServiceIsStoppedThenStartedOnTheDefaultPort) {
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = {L"-r"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  EXPECT_EQ(Starts(), std::vector<Args>{{L"51481"}});
}

struct PromptCase {
  const char* Name;
  std::optional<std::wstring> Typed;  // nothing typed when not set
  bool Cancel;
  Args SecondStart;
  bool ByKey = false;  // Enter or Esc rather than a click on OK or Cancel
};

void PrintTo(const PromptCase& test, std::ostream* out) { *out << test.Name; }

class PromptCases : public DefaultPortTest, public testing::WithParamInterface<PromptCase> {};

// Whatever the answer, the run ends quickly with exit code 0 and starts the
// service a second time, on the answer read strictly or on the default port.
TEST_P(PromptCases, ServiceThatStopsRightAfterStartingBringsThePromptAndASecondStart) {
  InstallService({L"--exit-after", L"100"});

  const LauncherRun run =
      Run({.Args = {L"-r"},
           .PromptReplies = {{.Typed = GetParam().Typed, .Cancel = GetParam().Cancel, .ByKey = GetParam().ByKey}},
           .TimeoutMs = SlowestRunMs});

  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0u);
  ASSERT_EQ(run.Dialogs.size(), 1u);
  const SeenDialog& prompt = run.Dialogs.front();
  EXPECT_EQ(prompt.Kind, DialogKind::Prompt);
  EXPECT_EQ(prompt.Text, PromptText);
  EXPECT_EQ(prompt.DefaultAnswer, L"51481");
  // The whole answer was in the box when it was answered.
  EXPECT_EQ(prompt.Answer, GetParam().Typed.value_or(L"51481"));
  EXPECT_EQ(Starts(), (std::vector<Args>{{L"51481"}, GetParam().SecondStart}));
  EXPECT_TRUE(Controls().empty()) << "no stop before the second start";
  const auto firstStart = FirstEvent("start");
  ASSERT_TRUE(firstStart);
  EXPECT_GE(prompt.Tick + TickSlackMs, firstStart->Tick + 500);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PromptCases,
    testing::Values(
        PromptCase{"Number", L"9000", false, {L"9000"}}, PromptCase{"DefaultKept", std::nullopt, false, {L"51481"}},
        // Cancel gives the default back, whatever was typed.
        PromptCase{"Cancelled", L"9000", true, {L"51481"}}, PromptCase{"EnterIsOk", L"9000", false, {L"9000"}, true},
        PromptCase{"EscIsCancel", L"9000", true, {L"51481"}, true}, PromptCase{"NotANumber", L"abc", false, {L"51481"}},
        PromptCase{"Empty", L"", false, {L"51481"}}, PromptCase{"Hexadecimal", L"$1F90", false, {L"8080"}},
        // Not checked as a port: a negative number means no argument at all.
        PromptCase{"Negative", L"-5", false, {}}, PromptCase{"LargestInt32", L"2147483647", false, {L"2147483647"}},
        PromptCase{"DecimalPastInt32", L"2147483648", false, {L"51481"}},
        PromptCase{"HexPastInt32", L"$FFFFFFFF", false, {L"51481"}},
        PromptCase{"ArabicIndicDigits", L"\u0669\u0660\u0660\u0660", false, {L"51481"}},
        PromptCase{"TenThousandDigits", std::wstring(10000, L'9'), false, {L"51481"}},
        PromptCase{"TenThousandLetters", std::wstring(10000, L'q'), false, {L"51481"}},
        // Only a launcher that read all 10,000 characters sees 9000;
        // any cut leaves zeros, which start without an argument.
        PromptCase{"TenThousandWithLeadingZeros", std::wstring(9996, L'0') + L"9000", false, {L"9000"}}),
    [](const testing::TestParamInfo<PromptCase>& test) { return test.param.Name; });

TEST_F(DefaultPortTest, ServiceStillStartingAfterHalfASecondGetsThePromptThenTheAlreadyRunningError) {
  InstallService({L"--start-pending", L"3000"});

  const LauncherRun run = Run({.Args = {L"-r"}});

  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0u);
  ASSERT_EQ(run.Dialogs.size(), 2u);
  EXPECT_EQ(run.Dialogs[0].Kind, DialogKind::Prompt);
  EXPECT_EQ(run.Dialogs[1].Kind, DialogKind::ErrorBox);
  EXPECT_EQ(run.Dialogs[1].Text, ExpectedOsErrorText(ERROR_SERVICE_ALREADY_RUNNING));
  EXPECT_EQ(Starts(), std::vector<Args>{{L"51481"}});
}

TEST_F(DefaultPortTest, ServiceThatFailsToStart) {
  InstallService({L"--fail-start"});

  const LauncherRun run = Run({.Args = {L"-r"}, .PromptReplies = {{.Cancel = true}}});

  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 0u);
  ASSERT_EQ(run.Dialogs.size(), 1u);
  if (RunningUnderWine()) {
    // Wine's manager fails the start itself when the service stops before it
    // ever ran; then the sequence ends at the first start, without a prompt.
    EXPECT_EQ(run.Dialogs[0].Kind, DialogKind::ErrorBox);
    EXPECT_EQ(run.Dialogs[0].Text, ExpectedOsErrorText(ERROR_SERVICE_REQUEST_TIMEOUT));
    EXPECT_EQ(Starts(), std::vector<Args>{{L"51481"}});
  } else {
    // Windows accepts the start; the check half a second later finds it stopped.
    EXPECT_EQ(run.Dialogs[0].Kind, DialogKind::Prompt);
    EXPECT_EQ(Starts(), (std::vector<Args>{{L"51481"}, {L"51481"}}));
  }
}

}  // namespace

}  // namespace servicelauncher
