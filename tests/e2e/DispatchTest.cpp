// The switch dispatch, and the failures that end a sequence in the error box.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

// 21 polls, each followed by a 200 ms wait.
constexpr std::uint64_t AllPollsMs = std::uint64_t{21} * 200;

class DispatchTest : public CleanMachineFixture {
 protected:
  void SetUp() override {
    CleanMachineFixture::SetUp();
    WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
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

struct NotASwitchCase {
  const char* Name;
  Args Arguments;
};

void PrintTo(const NotASwitchCase& test, std::ostream* out) { *out << test.Name; }

class NotASwitchCases : public DispatchTest, public testing::WithParamInterface<NotASwitchCase> {};

TEST_P(NotASwitchCases, LeaveTheServiceAloneButStillMakeTheFolder) {
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = GetParam().Arguments});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(Events().empty()) << "no stop, no start";
  EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(FolderExists(UserFolder()));
}

INSTANTIATE_TEST_SUITE_P(Switches, NotASwitchCases,
                         testing::Values(NotASwitchCase{"None", {}}, NotASwitchCase{"SlashR", {L"/r"}},
                                         NotASwitchCase{"Combined", {L"-ra"}}, NotASwitchCase{"DoubleDash", {L"--a"}},
                                         NotASwitchCase{"LongerWord", {L"-restart"}},
                                         NotASwitchCase{"Quoted", {L"-r x"}}),
                         [](const testing::TestParamInfo<NotASwitchCase>& test) { return test.param.Name; });

}  // namespace

}  // namespace servicelauncher
