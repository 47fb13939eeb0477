#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "launcher/RestartTurn.h"
#include "tests/support/TestWinConstants.h"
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
TEST(RestartTurnTest, OneTurnSpansEverySequenceAndEndsBeforeTheErrorBox) {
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

    EXPECT_EQ(launcher.Mutexes.CallNames(), (Names{"Create", "Owner", "Wait", "Release", "Close"})) << name;
    ASSERT_EQ(launcher.Mutexes.Calls.size(), 5U) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[0].MutexName, L"Global\\ServiceLauncher.GlyphtagApplyIconService") << name;
    EXPECT_EQ(launcher.Mutexes.Calls[2].TimeoutMs, 60000U) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[3].Handle, launcher.Mutexes.Calls[2].Handle) << name;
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
TEST(RestartTurnTest, WithoutATurnTheRunGoesOnAsIfAlone) {
  struct WaitCase {
    const char* Name = nullptr;
    const char* FailingCall = nullptr;
    MutexWait Wait = MutexWait::Acquired;
    Names Calls;
  };
  for (const auto& [name, failingCall, wait, calls] : {
           WaitCase{"earlier run died holding it",
                    nullptr,
                    MutexWait::Abandoned,
                    {"Create", "Owner", "Wait", "Release", "Close"}},
           WaitCase{"timed out", nullptr, MutexWait::TimedOut, {"Create", "Owner", "Wait", "Close"}},
           WaitCase{"wait failed", "Wait", MutexWait::Acquired, {"Create", "Owner", "Wait", "Close"}},
           WaitCase{"cannot be had", "Create", MutexWait::Acquired, {"Create"}},
       }) {
    SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 300});
    launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
    if (failingCall != nullptr) {
      launcher.Mutexes.FailCall(failingCall, ERROR_ACCESS_DENIED);
    }
    launcher.Mutexes.WaitResult = wait;
    launcher.Run({L"-a"});

    EXPECT_EQ(launcher.Mutexes.CallNames(), calls) << name;
    EXPECT_EQ(launcher.Mutexes.OpenHandles(), 0) << name;
    EXPECT_EQ(launcher.Stops(), 1U) << name;
    EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8081"}}) << name;
    EXPECT_TRUE(launcher.UserInterface.Errors.empty()) << name;
  }
}

// Any process may take the Global name first. Only a mutex that
// Administrators or SYSTEM own is the queue, and waited for; whatever else
// holds the name is passed by at once, as is a queue the run may not open and
// one it cannot make (the owner is not ours to give unless elevated).
TEST(RestartTurnTest, OnlyAMutexOwnedByAdministratorsOrSystemIsWaitedFor) {
  struct OwnerCase {
    const char* Name = nullptr;
    std::optional<std::wstring> Owner;  // of the mutex an earlier process made
    const char* FailingCall = nullptr;
    std::uint32_t Error = 0;
    Names Calls;
  };
  constexpr const wchar_t* Queue = L"Global\\ServiceLauncher.GlyphtagApplyIconService";
  for (const auto& [name, owner, failingCall, error, calls] : {
           OwnerCase{
               "owner Administrators", L"S-1-5-32-544", nullptr, 0, {"Create", "Owner", "Wait", "Release", "Close"}},
           OwnerCase{"owner SYSTEM", L"S-1-5-18", nullptr, 0, {"Create", "Owner", "Wait", "Release", "Close"}},
           OwnerCase{"another owner",
                     L"S-1-5-21-1004336348-1177238915-682003330-1001",
                     nullptr,
                     0,
                     {"Create", "Owner", "Close"}},
           OwnerCase{"an owner with the same ending", L"S-1-5-21-1-2-3-544", nullptr, 0, {"Create", "Owner", "Close"}},
           OwnerCase{"no owner", std::nullopt, nullptr, 0, {"Create", "Owner", "Close"}},
           OwnerCase{"owner unreadable", L"S-1-5-32-544", "Owner", ERROR_ACCESS_DENIED, {"Create", "Owner", "Close"}},
           OwnerCase{"open refused", L"S-1-5-21-1-2-3-1001", "Create", ERROR_ACCESS_DENIED, {"Create"}},
           OwnerCase{"owner not settable", std::nullopt, "Create", ERROR_INVALID_OWNER, {"Create"}},
       }) {
    SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 300});
    launcher.Registry.Values[L"ServicePort"] = FakeRegistry::Dword(8081);
    launcher.Mutexes.TakenBefore[Queue] = owner;
    if (failingCall != nullptr) {
      launcher.Mutexes.FailCall(failingCall, error);
    }
    launcher.Run({L"-a"});

    EXPECT_EQ(launcher.Mutexes.CallNames(), calls) << name;
    ASSERT_FALSE(launcher.Mutexes.Calls.empty()) << name;
    EXPECT_EQ(launcher.Mutexes.Calls[0].MutexName, Queue) << name;
    EXPECT_EQ(launcher.Mutexes.OpenHandles(), 0) << name;
    EXPECT_EQ(launcher.Stops(), 1U) << name;
    EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"8081"}}) << name;
    EXPECT_TRUE(launcher.UserInterface.Errors.empty()) << name;
  }
}

TEST(RestartTurnTest, ARunWithoutASwitchDoesNotQueue) {
  for (const auto& params : {Args{}, Args{L"/r", L"-ra"}}) {
    SimulatedLauncher launcher;
    launcher.Run(params);
    EXPECT_TRUE(launcher.Mutexes.Calls.empty());
  }
}

}  // namespace

}  // namespace servicelauncher
