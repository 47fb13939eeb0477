#include <gtest/gtest.h>

#include "launcher/RestartQueue.h"
#include "tests/unit/SimulatedLauncher.h"

namespace servicelauncher {

namespace {

using Names = std::vector<std::string>;

// What the launcher had done when it took its turn and when it gave it up.
struct TurnWatch {
  std::size_t ServiceCallsAtWait = 0;
  std::size_t RegistryOpensAtWait = 0;
  std::size_t ServiceCallsAtRelease = 0;
  std::size_t PromptsAtRelease = 0;
  std::size_t ErrorBoxesAtRelease = 0;

  explicit TurnWatch(SimulatedLauncher& launcher) {
    launcher.Mutexes.OnWait = [this, &launcher] {
      ServiceCallsAtWait = launcher.Services.Calls.size();
      RegistryOpensAtWait = launcher.Registry.Opens.size();
    };
    launcher.Mutexes.OnRelease = [this, &launcher] {
      ServiceCallsAtRelease = launcher.Services.Calls.size();
      PromptsAtRelease = launcher.UserInterface.Prompts.size();
      ErrorBoxesAtRelease = launcher.UserInterface.Errors.size();
    };
  }
};

// The whole of a run's sequences is one turn: taken before the first call to
// the service manager or the registry, given up after the last, on the way
// out of a failure too, and before the error box can hold anyone up.
TEST(RestartQueueTest, OneTurnSpansEverySequenceAndEndsBeforeTheErrorBox) {
  struct PathCase {
    const char* Name = nullptr;
    FakeServiceApi::Behaviour Behaviour;
    Args Params;
    const char* FailingCall = nullptr;
    bool PortIsAString = false;
    std::size_t ErrorBoxes = 0;
  };
  for (const auto& [name, behaviour, params, failingCall, portIsAString, errorBoxes] : {
           PathCase{"restart on the configured port", {.State = SERVICE_RUNNING, .StopTakes = 300}, {L"-a"}},
           PathCase{"both, with the prompt", {.State = SERVICE_STOPPED, .ExitsAfter = 100}, {L"-a", L"-r"}},
           PathCase{"start refused", {.State = SERVICE_STOPPED}, {L"-r", L"-a"}, "Start", false, 1},
           PathCase{"stop refused", {.State = SERVICE_RUNNING}, {L"-a"}, "Control", false, 1},
           PathCase{"port not a number", {.State = SERVICE_STOPPED}, {L"-a"}, nullptr, true, 1},
       }) {
    SimulatedLauncher launcher(behaviour);
    launcher.Registry.Values[L"ServicePort"] =
        portIsAString ? FakeRegistry::StoredValue{REG_SZ, {'8', 0, 0, 0}} : FakeRegistry::Dword(8081);
    if (failingCall != nullptr) {
      launcher.Services.FailCall(failingCall, ERROR_ACCESS_DENIED);
    }
    const TurnWatch watch(launcher);
    launcher.Run(params);

    EXPECT_EQ(launcher.Mutexes.CallNames(), (Names{"Create", "Wait", "Release", "Close"})) << name;
    ASSERT_EQ(launcher.Mutexes.Calls.size(), 4U) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[0].MutexName, L"Global\\ServiceLauncher.GlyphtagApplyIconService") << name;
    EXPECT_EQ(launcher.Mutexes.Calls[1].TimeoutMs, 60000U) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[2].Handle, launcher.Mutexes.Calls[1].Handle) << name;
    EXPECT_EQ(launcher.Mutexes.OpenHandles(), 0) << name;

    EXPECT_EQ(watch.ServiceCallsAtWait, 0U) << name;
    EXPECT_EQ(watch.RegistryOpensAtWait, 0U) << name;
    EXPECT_FALSE(launcher.Services.Calls.empty() && launcher.Registry.Opens.empty()) << name;
    EXPECT_EQ(watch.ServiceCallsAtRelease, launcher.Services.Calls.size()) << name;
    EXPECT_EQ(watch.PromptsAtRelease, launcher.UserInterface.Prompts.size()) << name;
    EXPECT_EQ(watch.ErrorBoxesAtRelease, 0U) << name;
    EXPECT_EQ(launcher.UserInterface.Errors.size(), errorBoxes) << name;
  }
}

// A run that does not get its turn restarts the service all the same, as it
// did before there was a queue; it gives back only a turn it had.
TEST(RestartQueueTest, WithoutATurnTheRunGoesOnAsIfAlone) {
  struct WaitCase {
    const char* Name = nullptr;
    bool CreateFails = false;
    std::optional<MutexWait> Wait;  // nothing: the wait itself fails
    Names Calls;
  };
  for (const auto& [name, createFails, wait, calls] : {
           WaitCase{"earlier run died holding it", false, MutexWait::Abandoned, {"Create", "Wait", "Release", "Close"}},
           WaitCase{"timed out", false, MutexWait::TimedOut, {"Create", "Wait", "Close"}},
           WaitCase{"wait failed", false, std::nullopt, {"Create", "Wait", "Close"}},
           WaitCase{"cannot be had", true, MutexWait::Acquired, {"Create"}},
       }) {
    SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 300});
    launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
    launcher.Mutexes.CreateFails = createFails;
    launcher.Mutexes.WaitResult = wait;
    launcher.Run({L"-a"});

    EXPECT_EQ(launcher.Mutexes.CallNames(), calls) << name;
    EXPECT_EQ(launcher.Mutexes.OpenHandles(), 0) << name;
    EXPECT_EQ(launcher.Stops(), 1U) << name;
    EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8081"}}) << name;
    EXPECT_TRUE(launcher.UserInterface.Errors.empty()) << name;
  }
}

// Where the system offers the administrators' private namespace, the queue is
// there, and a process squatting the old Global name holds nobody up; where it
// does not, the queue falls back to the Global name, squatter and all.
TEST(RestartQueueTest, TheQueueLivesInTheAdministratorsNamespaceWhereThereIsOne) {
  struct NamespaceCase {
    const char* Name = nullptr;
    bool Offered = false;
    bool Squatted = false;
    const wchar_t* MutexName = nullptr;
    Names Calls;
  };
  constexpr const wchar_t* Namespaced = L"ServiceLauncher\\ServiceLauncher.GlyphtagApplyIconService";
  constexpr const wchar_t* Global = L"Global\\ServiceLauncher.GlyphtagApplyIconService";
  for (const auto& [name, offered, squatted, mutexName, calls] : {
           NamespaceCase{"namespace", true, false, Namespaced, {"Create", "Wait", "Release", "Close"}},
           NamespaceCase{"namespace, Global squatted", true, true, Namespaced, {"Create", "Wait", "Release", "Close"}},
           NamespaceCase{"no namespace", false, false, Global, {"Create", "Wait", "Release", "Close"}},
           NamespaceCase{"no namespace, Global squatted", false, true, Global, {"Create", "Wait", "Close"}},
       }) {
    SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 300});
    launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
    launcher.Mutexes.NamespaceOffered = offered;
    if (squatted) {
      launcher.Mutexes.HeldElsewhere.insert(Global);
    }
    launcher.Run({L"-a"});

    EXPECT_EQ(launcher.Mutexes.NamespaceRequests, std::vector<std::wstring>{L"ServiceLauncher"}) << name;
    EXPECT_EQ(launcher.Mutexes.CallNames(), calls) << name;
    ASSERT_FALSE(launcher.Mutexes.Calls.empty()) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[0].MutexName, mutexName) << name;
    EXPECT_EQ(launcher.Mutexes.OpenHandles(), 0) << name;
    EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8081"}}) << name;
  }
}

TEST(RestartQueueTest, ARunWithoutASwitchDoesNotQueue) {
  for (const auto& params : {Args{}, Args{L"/r", L"-ra"}}) {
    SimulatedLauncher launcher;
    launcher.Run(params);
    EXPECT_TRUE(launcher.Mutexes.Calls.empty());
    EXPECT_TRUE(launcher.Mutexes.NamespaceRequests.empty());
  }
}

}  // namespace

}  // namespace servicelauncher
