// Runs that overlap take turns: each does its whole sequence as if alone.
#include <cstdint>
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

// CreateBoundaryDescriptorW gives null where the system has no private
// namespaces; the other calls may not even be there, so none is made.
[[nodiscard]] bool SystemHasPrivateNamespaces() {
  const UniqueBoundaryDescriptor probe(CreateBoundaryDescriptorW(L"ServiceLauncherProbe", 0));
  return static_cast<bool>(probe);
}

class OverlapTest : public CleanMachineFixture {};

// Without the queue, runs started together stop a service that another has
// just asked to stop (1061) and start one another has just started (1056).
TEST_F(OverlapTest, ThreeRunsStartedTogetherEachRestartTheServiceInTurn) {
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService({L"--stop-ms", L"300"});
  RunService();

  const std::vector<LauncherRun> runs = RunTogether({{.Args = {L"-a"}}, {.Args = {L"-a"}}, {.Args = {L"-a"}}});

  for (const LauncherRun& run : runs) {
    ASSERT_TRUE(FinishedWithoutDialog(run));
  }
  EXPECT_EQ(Starts(), (std::vector<Args>(3, {L"8081"})));
  // Each stop follows the start before it: the sequences did not interleave.
  std::vector<std::string> order;
  for (const StandInEvent& event : Events()) {
    if (event.Kind == "control" || event.Kind == "start") {
      order.push_back(event.Kind);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"control", "start", "control", "start", "control", "start"}));
  EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
}

// Any process may create a mutex in the Global namespace. Where the system has
// private namespaces the queue is in the administrators' own, so one that
// took the old Global name first holds no run up for the 60 s of its wait.
TEST_F(OverlapTest, ASquatterOnTheGlobalNameHoldsNobodyUp) {
  if (!SystemHasPrivateNamespaces()) {
    GTEST_SKIP() << "this system has no private namespaces (as Wine): the queue falls back to the Global name, "
                    "which a squatter can hold";
  }
  const UniqueHandle squatter(CreateMutexW(nullptr, TRUE, L"Global\\ServiceLauncher.GlyphtagApplyIconService"));
  ASSERT_TRUE(squatter);
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_LT(run.EndTick - run.StartTick, SlowestRunMs);
  EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}});
}

}  // namespace

}  // namespace servicelauncher
