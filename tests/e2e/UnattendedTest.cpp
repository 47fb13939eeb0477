// Runs that nobody watches: the launcher in a window station that is not
// visible, or started hidden as an installer's hidden run is, shows no
// dialog, answers the prompt as Cancel would, and writes the error text to
// standard error when that was redirected. (Wine keeps no event log to read
// back; the unit tests prove the event itself.)
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/HiddenDesktop.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/Product.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

// A run that shows a dialog where nobody can answer it never ends; well
// before the default timeout, that is the failure.
constexpr std::uint32_t UnattendedTimeoutMs = 20000;

// The system texts the tests compare with are ASCII, and so the same in UTF-8.
[[nodiscard]] std::string Ascii(const std::wstring& text) { return {text.begin(), text.end()}; }

// The two ways a caller can leave nobody watching: a window station of its
// own that is not visible, or a start that asks for SW_HIDE on ours.
enum class Unwatched { HiddenStation, HiddenStart };

// STARTUPINFOW's wShowWindow is a WORD.
constexpr auto HideWindow = static_cast<std::uint16_t>(SW_HIDE);
constexpr auto ShowNormal = static_cast<std::uint16_t>(SW_SHOWNORMAL);

class UnattendedTest : public CleanMachineFixture, public testing::WithParamInterface<Unwatched> {
 protected:
  // The launcher where nobody watches it, its standard error read back.
  [[nodiscard]] LauncherRun RunHidden(Args args) {
    LaunchOptions options{.Args = std::move(args), .TimeoutMs = UnattendedTimeoutMs, .CaptureStandardError = true};
    if (GetParam() == Unwatched::HiddenStation) {
      options.Desktop = Desktop_.Name();
    } else {
      options.ShowCommand = HideWindow;
    }
    return Run(options);
  }

 private:
  HiddenDesktop Desktop_;
};

TEST_P(UnattendedTest, ServiceThatIsNotInstalledEndsTheRunWithoutAnErrorBox) {
  const LauncherRun run = RunHidden({L"-r"});

  ASSERT_TRUE(FinishedWithoutDialog(run)) << "the error box waited where nobody could see it";
  EXPECT_GE(run.EndTick, run.StartTick + AllPollsMs);
  EXPECT_EQ(run.StandardError, Ascii(ExpectedOsErrorText(ERROR_SERVICE_DOES_NOT_EXIST)) + "\r\n");
}

TEST_P(UnattendedTest, ServiceThatStopsRightAfterStartingIsStartedOnceMoreOnTheDefaultPort) {
  InstallService({L"--exit-after", L"100"});

  const LauncherRun run = RunHidden({L"-r"});

  ASSERT_TRUE(FinishedWithoutDialog(run)) << "the prompt waited where nobody could see it";
  EXPECT_EQ(Starts(), (std::vector<Args>{{L"51481"}, {L"51481"}}));
  EXPECT_TRUE(Controls().empty());
  EXPECT_EQ(run.StandardError, "") << "nothing failed";
}

TEST_P(UnattendedTest, UnreadablePortGoesToRedirectedStandardErrorAndTheServiceIsLeftAlone) {
  WriteProductValue(RegistryView::Native, L"ServicePort", REG_SZ, RegSzBytes(L"8081"));
  InstallService();
  RunService();

  const LauncherRun run = RunHidden({L"-a"});

  ASSERT_TRUE(FinishedWithoutDialog(run)) << "the error box waited where nobody could see it";
  // Ten bytes do not fit the four of a number.
  EXPECT_EQ(run.StandardError, "Failed to get data for 'ServicePort'\r\n");
  EXPECT_TRUE(Events().empty()) << "no stop, no start";
}

INSTANTIATE_TEST_SUITE_P(Ways, UnattendedTest, testing::Values(Unwatched::HiddenStation, Unwatched::HiddenStart),
                         [](const testing::TestParamInfo<Unwatched>& way) {
                           return way.param == Unwatched::HiddenStation ? "HiddenStation" : "HiddenStart";
                         });

// Asking for a window that shows changes nothing: the box comes up as on any
// start someone watches, and nothing goes to standard error.
class WatchedStartTest : public CleanMachineFixture {};

TEST_F(WatchedStartTest, AStartThatAsksToShowNormallyShowsItsErrorBox) {
  const LauncherRun run = Run({.Args = {L"-r"}, .CaptureStandardError = true, .ShowCommand = ShowNormal});

  ASSERT_TRUE(FinishedWithOneErrorBox(run, ExpectedOsErrorText(ERROR_SERVICE_DOES_NOT_EXIST)));
  EXPECT_EQ(run.StandardError, "");
}

}  // namespace

}  // namespace servicelauncher
