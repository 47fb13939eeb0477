/*
 * Checks reading a service's state, starting it and stopping it, one operation at a time, through
 * the calls a simulated service manager records. Each operation opens the manager, then the
 * service, does its one action and closes both in reverse order; the query asks for narrow rights,
 * start and stop for full ones. They differ on failure: the state read returns 0, while start and
 * stop raise EOSError with the code of the call that failed. Waiting is left to the sequences that
 * combine them.
 */
#include <gtest/gtest.h>

#include "common/ProductFacts.h"
#include "launcher/ServiceState.h"
#include "tests/support/TestWinConstants.h"
#include "tests/unit/SimulatedLauncher.h"

namespace servicelauncher {

namespace {

// Handles must close service first, then manager, whatever failed.
std::vector<std::uint64_t> ClosedHandles(const FakeServiceApi& services) {
  std::vector<std::uint64_t> closed;
  for (const auto& call : services.CallsNamed("Close")) {
    closed.push_back(call.Handle);
  }
  return closed;
}

TEST(GetServiceStateTest, ConnectsAndQueriesWithMinimalRightsAndClosesServiceBeforeManager) {
  SimulatedLauncher launcher({.State = SERVICE_RUNNING});
  EXPECT_EQ(GetServiceState(launcher.Services, L"", ServiceName), SERVICE_RUNNING);

  const auto& calls = launcher.Services.Calls;
  // Two opens, one query and two closes. The exact count rules out extra calls, and stopping here
  // on a mismatch protects the indexing below.
  ASSERT_EQ(calls.size(), 5U);
  EXPECT_EQ(calls[0].Name, "OpenManager");
  EXPECT_EQ(calls[0].Access, SC_MANAGER_CONNECT);
  EXPECT_EQ(calls[0].Arguments, Args{L""});
  EXPECT_EQ(calls[1].Name, "OpenService");
  EXPECT_EQ(calls[1].Access, SERVICE_QUERY_STATUS);
  EXPECT_EQ(calls[1].Arguments, Args{L"GlyphtagApplyIconService"});
  EXPECT_EQ(calls[2].Name, "Query");
  // Handles are numbered in the order of opening, manager 1 and service 2, so {2, 1} means the
  // service was closed first.
  EXPECT_EQ(ClosedHandles(launcher.Services), (std::vector<std::uint64_t>{2, 1}));
}

// 0 is not a Windows service state (SERVICE_STOPPED is 1), so a caller waiting for a stop does not
// mistake a failed read for one. This is why a service that is not installed gets polled the full
// 21 times.
TEST(GetServiceStateTest, EveryFailureReadsAsZeroAndLeaksNothing) {
  for (const char* failing : {"OpenManager", "OpenService", "Query"}) {
    SimulatedLauncher launcher;
    launcher.Services.FailCall(failing, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetServiceState(launcher.Services, L"", ServiceName), 0U) << failing;
    EXPECT_EQ(launcher.Services.OpenHandles(), 0) << failing;
  }
  SimulatedLauncher notInstalled({.Installed = false});
  EXPECT_EQ(GetServiceState(notInstalled.Services, L"", ServiceName), 0U);
}

TEST(StartServiceOnPortTest, PassesThePortAsTheOnlyArgumentWhenPositive) {
  struct PortCase {
    std::int32_t Port;
    Args Expected;
  };
  // 1 and 0 lie on either side of the limit: 1 is still passed as text, while 0 and -5 give a
  // start with an empty argument list.
  for (const auto& [port, expected] : {PortCase{51481, {L"51481"}}, PortCase{8080, {L"8080"}}, PortCase{1, {L"1"}},
                                       PortCase{0, {}}, PortCase{-5, {}}}) {
    SimulatedLauncher launcher({.State = SERVICE_STOPPED});
    TDM dm(launcher.Platform(), {});
    dm.StartServiceOnPort(ServiceName, port);

    EXPECT_EQ(launcher.Starts(), std::vector<Args>{expected}) << port;
    const auto& calls = launcher.Services.Calls;
    EXPECT_EQ(calls[0].Access, SC_MANAGER_ALL_ACCESS);
    EXPECT_EQ(calls[1].Access, SERVICE_ALL_ACCESS);
    EXPECT_EQ(ClosedHandles(launcher.Services), (std::vector<std::uint64_t>{2, 1}));
  }
}

// The service needs 3000 ms to stop, yet the call returns at 0 ms without a query; the caller has
// to poll before starting it again.
TEST(StopServiceTest, SendsTheStopControlWithFullRightsAndDoesNotWait) {
  SimulatedLauncher launcher({.State = SERVICE_RUNNING, .StopTakes = 3000});
  TDM dm(launcher.Platform(), {});
  dm.StopService(ServiceName);

  const auto controls = launcher.Services.CallsNamed("Control");
  ASSERT_EQ(controls.size(), 1U);
  EXPECT_EQ(controls[0].Control, SERVICE_CONTROL_STOP);
  EXPECT_EQ(launcher.Services.Calls[0].Access, SC_MANAGER_ALL_ACCESS);
  EXPECT_EQ(launcher.Services.Calls[1].Access, SERVICE_ALL_ACCESS);
  EXPECT_EQ(launcher.Queries(), 0U);
  EXPECT_EQ(launcher.Clock.Elapsed(), 0U);
}

// Each primitive raises the failing call's own code and closes what it opened,
// service before manager.
TEST(StopAndStartTest, RaiseTheFailingCallsErrorAndCloseEveryOpenedHandleInOrder) {
  struct FailureCase {
    const char* Failing;
    std::vector<std::uint64_t> Closed;
  };
  for (const bool start : {false, true}) {
    // A refused manager leaves nothing to close, a refused service only handle 1, and a refused
    // action both handles.
    for (const auto& [failing, closed] : {FailureCase{"OpenManager", {}}, FailureCase{"OpenService", {1}},
                                          FailureCase{start ? "Start" : "Control", {2, 1}}}) {
      // The state suits the operation, so the injected failure is the only reason for an error.
      SimulatedLauncher launcher({.State = static_cast<std::uint32_t>(start ? SERVICE_STOPPED : SERVICE_RUNNING)});
      launcher.Services.FailCall(failing, ERROR_ACCESS_DENIED);
      TDM dm(launcher.Platform(), {});
      try {
        start ? dm.StartServiceOnPort(ServiceName, 51481) : dm.StopService(ServiceName);
        // Reached only if nothing was raised; the catch block would then be skipped and its check
        // on the code would never run.
        ADD_FAILURE() << failing << " did not raise";
      } catch (const EOSError& error) {
        EXPECT_EQ(error.ErrorCode(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED)) << failing;
      }
      EXPECT_EQ(ClosedHandles(launcher.Services), closed) << failing;
      EXPECT_EQ(launcher.Services.OpenHandles(), 0) << failing;
    }
  }
}

TEST(StopAndStartTest, RaiseTheManagersErrorsForAMissingOrStillRunningService) {
  SimulatedLauncher missing({.Installed = false});
  TDM dmMissing(missing.Platform(), {});
  // Each lambda has its own type, so both are wrapped in std::function to share one list.
  for (const auto& call : {std::function<void()>{[&] { dmMissing.StopService(ServiceName); }},
                           std::function<void()>{[&] { dmMissing.StartServiceOnPort(ServiceName, 1); }}}) {
    try {
      call();
      ADD_FAILURE() << "no error for a missing service";
    } catch (const EOSError& error) {
      EXPECT_EQ(error.ErrorCode(), static_cast<std::uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
    }
  }

  // The manager counts a service that is still starting as already running, so the start fails
  // with 1056 and not only for SERVICE_RUNNING.
  SimulatedLauncher running({.State = SERVICE_START_PENDING});
  TDM dmRunning(running.Platform(), {});
  try {
    dmRunning.StartServiceOnPort(ServiceName, 51481);
    ADD_FAILURE() << "no error for a start-pending service";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.ErrorCode(), static_cast<std::uint32_t>(ERROR_SERVICE_ALREADY_RUNNING));
  }
}

}  // namespace

}  // namespace servicelauncher
