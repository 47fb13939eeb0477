// "-a": restart the service on the port configured in the registry.
#include <cstdint>
#include <functional>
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

// Always present in the 32-bit view, where a 32-bit program looks by default:
// the launcher must never see it.
constexpr DWORD DecoyPort = 7777;

class ConfiguredPortTest : public CleanMachineFixture {
 protected:
  void SetUp() override {
    CleanMachineFixture::SetUp();
    WriteProductDword(RegistryView::Redirected, L"ServicePort", DecoyPort);
  }
};

struct PortCase {
  const char* Name;
  std::function<void()> Configure;  // the 64-bit view
  Args ExpectedStart;
};

void PrintTo(const PortCase& test, std::ostream* out) { *out << test.Name; }

class ConfiguredPortCases : public ConfiguredPortTest, public testing::WithParamInterface<PortCase> {};

TEST_P(ConfiguredPortCases, StoppedServiceIsStartedOnceWithThePortAsItsOnlyArgument) {
  GetParam().Configure();
  InstallService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Starts(), std::vector<Args>{GetParam().ExpectedStart});
  EXPECT_TRUE(Controls().empty()) << "a stopped service gets no stop control";
}

INSTANTIATE_TEST_SUITE_P(
    Registry, ConfiguredPortCases,
    testing::Values(
        PortCase{"Configured", [] { WriteProductDword(RegistryView::Native, L"ServicePort", 8081); }, {L"8081"}},
        PortCase{"KeyMissing", [] {}, {L"8080"}},
        PortCase{"ValueMissing", [] { WriteProductDword(RegistryView::Native, L"OtherValue", 8081); }, {L"8080"}},
        PortCase{"Zero", [] { WriteProductDword(RegistryView::Native, L"ServicePort", 0); }, {}},
        // The value is a signed 32-bit number: all bits set is -1.
        PortCase{"Negative", [] { WriteProductDword(RegistryView::Native, L"ServicePort", 0xFFFFFFFF); }, {}},
        PortCase{
            "Largest", [] { WriteProductDword(RegistryView::Native, L"ServicePort", 0x7FFFFFFF); }, {L"2147483647"}}),
    [](const testing::TestParamInfo<PortCase>& test) { return test.param.Name; });

// A running service and how long it takes to stop once asked.
struct StopCase {
  const char* Name;
  std::vector<std::wstring> Behaviour;  // the stand-in's options
  std::uint64_t StopMs;                 // from the stop control to its stopped state
  std::uint64_t StartWithinMs;          // from the stop control to the start
};

void PrintTo(const StopCase& test, std::ostream* out) { *out << test.Name; }

class StopCases : public ConfiguredPortTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopCases, RunningServiceIsStoppedOnceThenStartedAfterItStopped) {
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService(GetParam().Behaviour);
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}});
  const auto stop = FirstEvent("control");
  const auto stopped = FirstEvent("state", L"1");
  const auto start = FirstEvent("start");
  ASSERT_TRUE(stop && stopped && start);
  EXPECT_GE(stopped->Tick + TickSlackMs, stop->Tick + GetParam().StopMs);
  EXPECT_GE(start->Tick, stopped->Tick);
  // At least one 200 ms poll lies between the stop control and the start.
  EXPECT_GE(start->Tick + TickSlackMs, stop->Tick + 200);
  EXPECT_LT(start->Tick, stop->Tick + GetParam().StartWithinMs);
}

INSTANTIATE_TEST_SUITE_P(Registry, StopCases,
                         testing::Values(StopCase{"StopsAtOnce", {}, 0, 10000},
                                         // Well inside the 21 polls: the wait ends once the service has stopped.
                                         StopCase{"TakesTimeToStop", {L"--stop-ms", L"1500"}, 1500, 4000}),
                         [](const testing::TestParamInfo<StopCase>& test) { return test.param.Name; });

struct BadValueCase {
  const char* Name;
  DWORD Type;
  std::vector<std::uint8_t> Data;
  const wchar_t* Message;
};

void PrintTo(const BadValueCase& test, std::ostream* out) { *out << test.Name; }

class BadValueCases : public ConfiguredPortTest, public testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueCases, ShowOneErrorBoxAndLeaveTheServiceAlone) {
  WriteProductValue(RegistryView::Native, L"ServicePort", GetParam().Type, GetParam().Data);
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  // Ends in a quote, which sorts before the full stop: nothing is added.
  ASSERT_TRUE(FinishedWithOneErrorBox(run, GetParam().Message));
  EXPECT_TRUE(Events().empty()) << "the service must not be touched";
  EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, BadValueCases,
    testing::Values(
        // "1" with its terminating null fits the 4-byte buffer: read, then refused for its type.
        BadValueCase{"ShortString", REG_SZ, RegSzBytes(L"1"), L"Invalid data type for 'ServicePort'"},
        BadValueCase{"FourBinaryBytes", REG_BINARY, {0x91, 0x1F, 0, 0}, L"Invalid data type for 'ServicePort'"},
        // Longer than 4 bytes: the read itself fails.
        BadValueCase{"Qword", REG_QWORD, {0x91, 0x1F, 0, 0, 0, 0, 0, 0}, L"Failed to get data for 'ServicePort'"},
        BadValueCase{"LongString", REG_SZ, RegSzBytes(L"8081"), L"Failed to get data for 'ServicePort'"}),
    [](const testing::TestParamInfo<BadValueCase>& test) { return test.param.Name; });

}  // namespace

}  // namespace servicelauncher
