// Runs that overlap take turns: each does its whole sequence as if alone.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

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

}  // namespace

}  // namespace servicelauncher
