/*
 * Runs the launcher with command-line switches against simulated services, registry, clock and
 * dialogs. A test sets the service's behaviour and any stored port or prompt answer, calls Run
 * once per launcher, then reads the calls the fakes recorded. With -a a running service is
 * stopped, polled until stopped and started on the port from the registry. With -r the same
 * happens on port 51481, followed by a check 500 ms later that can lead to a prompt and a second
 * start.
 */
#include <gtest/gtest.h>

#include "tests/support/TestWinConstants.h"
#include "tests/unit/SimulatedLauncher.h"

namespace servicelauncher {

namespace {

// Neither running nor stopped: no stop is sent for this state, yet the launcher still polls for
// one.
constexpr std::uint32_t SERVICE_PAUSED_STATE = 7;

TEST(RestartOnConfiguredPortTest, StopsARunningServicePollsUntilStoppedThenStartsOnTheConfiguredPort) {
  SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 600});
  launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
  launcher.Run({L"-a"});

  EXPECT_EQ(launcher.Stops(), 1U);
  // One state read before the stop, then polls at 0, 200, 400 and 600 ms,
  // each followed by a 200 ms wait.
  EXPECT_EQ(launcher.Queries(), 5U);
  EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8081"}});
  // The poll at 600 ms sees the service stopped, but the wait after it still runs, so the start
  // comes at 4 x 200 = 800 ms.
  EXPECT_EQ(launcher.Services.CallsNamed("Start")[0].At, 800U);
  EXPECT_TRUE(launcher.UserInterface.Errors.empty());
  EXPECT_TRUE(launcher.UserInterface.Prompts.empty());
  EXPECT_EQ(launcher.Services.OpenHandles(), 0);
}

TEST(RestartOnConfiguredPortTest, AStoppedServiceIsStartedAtOnceWithoutStopOrPoll) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED});
  launcher.Registry.KeyExists = false;
  launcher.Run({L"-A"});

  EXPECT_EQ(launcher.Stops(), 0U);
  EXPECT_EQ(launcher.Queries(), 1U);
  EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8080"}});
  EXPECT_EQ(launcher.Clock.Elapsed(), 0U);
}

// 0xFFFFFFFB is -5 as a signed 32-bit number. The expected list holds one empty entry, meaning one
// start with no argument, which differs from no start at all.
TEST(RestartOnConfiguredPortTest, AZeroOrNegativePortStartsTheServiceWithoutArgument) {
  for (const std::uint32_t stored : {0U, 0xFFFFFFFBU}) {
    SimulatedLauncher launcher({.State = SERVICE_STOPPED});
    launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(stored);
    launcher.Run({L"-a"});
    EXPECT_EQ(launcher.Starts(), std::vector<Args>{Args{}}) << stored;
  }
}

// A service that does not stop (ignores the control, is paused, or is not
// there at all) is polled the full 21 times, 4.2 s in all, and the start that
// follows reports the manager's error.
TEST(WaitUntilStoppedTest, PollsTwentyOneTimesWhenTheServiceNeverStops) {
  struct NeverStops {
    const char* Name = nullptr;
    FakeServiceApi::Behaviour Behaviour;
    std::size_t Stops = 0;
    std::uint32_t Error = 0;
  };
  for (const auto& [name, behaviour, stops, error] :
       {NeverStops{
            "ignores stop", {.State = SERVICE_RUNNING, .StopTakes = std::nullopt}, 1, ERROR_SERVICE_ALREADY_RUNNING},
        NeverStops{"paused", {.State = SERVICE_PAUSED_STATE}, 0, ERROR_SERVICE_ALREADY_RUNNING},
        NeverStops{"not installed", {.Installed = false}, 0, ERROR_SERVICE_DOES_NOT_EXIST}}) {
    SimulatedLauncher launcher(behaviour);
    launcher.Run({L"-r"});

    EXPECT_EQ(launcher.Stops(), stops) << name;
    // One open for the first state read, one for the stop if sent, 21 for the polls and one for
    // the start: 24 when the stop is ignored, 23 otherwise.
    EXPECT_EQ(launcher.Services.CallsNamed("OpenService").size(), 1 + stops + 21 + 1) << name;
    EXPECT_EQ(launcher.Clock.Elapsed(), 4200U) << name;
    // Each 200 ms wait is made of two 100 ms sleeps, so 21 polls give 42 sleeps.
    EXPECT_EQ(launcher.Clock.Sleeps, std::vector<std::uint32_t>(42, 100)) << name;
    ASSERT_EQ(launcher.UserInterface.Errors.size(), 1U) << name;
    EXPECT_TRUE(
        launcher.UserInterface.Errors[0].Text.starts_with(L"System Error.  Code: " + std::to_wstring(error) + L".\r\n"))
        << name;
    EXPECT_TRUE(launcher.UserInterface.Prompts.empty()) << name;
  }
}

TEST(RestartOnDefaultPortTest, AHealthyServiceIsStartedOnTheDefaultPortAndCheckedHalfASecondLater) {
  SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 0});
  launcher.Run({L"-r"});

  EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"51481"}});
  const auto queries = launcher.Services.CallsNamed("Query");
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries.back().At - launcher.Services.CallsNamed("Start")[0].At, 500U);
  EXPECT_TRUE(launcher.UserInterface.Prompts.empty());
  EXPECT_TRUE(launcher.UserInterface.Errors.empty());
}

// The service exits 100 ms after its start, so the check at 500 ms finds it gone and the prompt
// appears.
TEST(RestartOnDefaultPortTest, AServiceThatDiesIsStartedOnceMoreOnThePortTheUserGives) {
  struct AnswerCase {
    std::optional<std::wstring> Answer;  // nothing: Cancel
    std::wstring Port;
  };
  // Cancel and text that is not a number fall back to 51481. A leading blank and a $ for
  // hexadecimal are accepted: 2 x 4096 + 3 x 256 + 2 x 16 + 8 = 9000. 70000 is passed on
  // unchanged.
  for (const auto& [answer, port] :
       {AnswerCase{std::nullopt, L"51481"}, AnswerCase{L"abc", L"51481"}, AnswerCase{L"", L"51481"},
        AnswerCase{L"9000", L"9000"}, AnswerCase{L" $2328", L"9000"}, AnswerCase{L"70000", L"70000"}}) {
    SimulatedLauncher launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100});
    launcher.UserInterface.Answer = answer;
    launcher.Run({L"-r"});

    ASSERT_EQ(launcher.UserInterface.Prompts.size(), 1U);
    const auto& prompt = launcher.UserInterface.Prompts[0];
    EXPECT_EQ(prompt.Caption, L"Failure connect to service");
    EXPECT_EQ(prompt.Prompt,
              L"You must manually specify a port for connecting to service\r\n"
              L"If are not assured, please contact your system administrator.");
    EXPECT_EQ(prompt.DefaultAnswer, L"51481");
    // No stop and no wait before the second start.
    EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {port}})) << port;
    // The service was already stopped, so the first start is at 0 ms; the 500 ms are the wait
    // before the check.
    EXPECT_EQ(launcher.Services.CallsNamed("Start")[1].At, 500U);
    EXPECT_TRUE(launcher.UserInterface.Errors.empty());
  }
}

// What the prompt throws is caught and treated like Cancel, so the second start still happens and
// no error box appears.
TEST(RestartOnDefaultPortTest, AnExceptionInsideThePromptFallsBackToTheDefaultPort) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100});
  launcher.UserInterface.OnPrompt = [] { throw std::runtime_error("dialog failed"); };
  launcher.Run({L"-r"});

  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {L"51481"}}));
  EXPECT_TRUE(launcher.UserInterface.Errors.empty());
}

// At 500 ms of a 2000 ms start the service is not yet running, which is enough to bring up the
// prompt. The manager refuses another start while the first is pending, and Starts lists that
// refused call too.
TEST(RestartOnDefaultPortTest, AServiceStillStartPendingGetsThePromptThenTheAlreadyRunningError) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED, .StartTakes = 2000});
  launcher.UserInterface.Answer = L"9000";
  launcher.Run({L"-r"});

  EXPECT_EQ(launcher.UserInterface.Prompts.size(), 1U);
  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {L"9000"}}));
  ASSERT_EQ(launcher.UserInterface.Errors.size(), 1U);
  EXPECT_EQ(launcher.UserInterface.Errors[0].Caption, L"Servicelauncher");
  EXPECT_EQ(launcher.UserInterface.Errors[0].Text,
            L"System Error.  Code: 1056.\r\nAn instance of the service is already running.");
}

// The error leaves the sequence before the 500 ms wait, hence no elapsed time.
TEST(StartStopFailureTest, AFailedStartOfTheDefaultPortShowsNoPrompt) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED});
  launcher.Services.FailCall("Start", ERROR_ACCESS_DENIED);
  launcher.Run({L"-r"});

  EXPECT_TRUE(launcher.UserInterface.Prompts.empty());
  ASSERT_EQ(launcher.UserInterface.Errors.size(), 1U);
  EXPECT_EQ(launcher.Clock.Elapsed(), 0U);
}

TEST(DataModuleCreateTest, RunsTheDefaultPortSequenceFirstWhateverTheOrderOfTheSwitches) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100});
  launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
  launcher.UserInterface.Answer = L"9000";
  bool registryReadBeforePrompt = false;
  launcher.UserInterface.OnPrompt = [&] { registryReadBeforePrompt = !launcher.Registry.Opens.empty(); };
  launcher.Run({L"-a", L"x", L"-r"});

  // The flag would also stay false if no prompt came; the start on 9000 below shows that one did.
  EXPECT_FALSE(registryReadBeforePrompt);
  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {L"9000"}, {L"8081"}}));
  EXPECT_TRUE(launcher.UserInterface.Errors.empty());
}

// An error in the first sequence ends the whole run, before the configured port is even read.
TEST(DataModuleCreateTest, AFailureInTheDefaultPortSequenceSkipsTheConfiguredOne) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED});
  launcher.Services.FailCall("Start", ERROR_ACCESS_DENIED);
  launcher.Run({L"-R", L"-A"});

  EXPECT_EQ(launcher.UserInterface.Errors.size(), 1U);
  EXPECT_EQ(launcher.Services.CallsNamed("Start").size(), 1U);
  EXPECT_TRUE(launcher.Registry.Opens.empty());
}

// A switch must be a whole parameter with a single dash; only its case is ignored, as -A and -R in
// other tests show.
TEST(DataModuleCreateTest, WithoutASwitchNothingIsAskedOfTheServiceManager) {
  for (const auto& params : {Args{}, Args{L"/r"}, Args{L"-ra"}, Args{L"r", L"--a", L"-r1"}}) {
    SimulatedLauncher launcher;
    launcher.Run(params);
    EXPECT_TRUE(launcher.Services.Calls.empty());
    EXPECT_TRUE(launcher.Registry.Opens.empty());
    EXPECT_TRUE(launcher.UserInterface.Errors.empty());
  }
}

// The service stays up after its first start, so a second pass would stop it and add another entry
// to Starts.
TEST(DataModuleCreateTest, ARepeatedSwitchRunsItsSequenceOnce) {
  SimulatedLauncher launcher({.State = SERVICE_STOPPED});
  launcher.Run({L"-r", L"-r"});
  EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"51481"}});
}

}  // namespace

}  // namespace servicelauncher
