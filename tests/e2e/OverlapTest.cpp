// Runs that overlap take turns: each does its whole sequence as if alone.
#include <cstdint>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

// After <windows.h>, whose types they use.
#include <aclapi.h>
#include <sddl.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/Product.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

// The control and start events of the stand-in's log, in order.
[[nodiscard]] std::vector<std::string> StopsAndStarts(const std::vector<StandInEvent>& events) {
  std::vector<std::string> order;
  for (const StandInEvent& event : events) {
    if (event.Kind == "control" || event.Kind == "start") {
      order.push_back(event.Kind);
    }
  }
  return order;
}

[[nodiscard]] std::wstring SidText(PSID sid) {
  UniqueLocalString text;
  if (!ConvertSidToStringSidW(sid, text.put())) {
    throw StandInError("ConvertSidToStringSidW", GetLastError());
  }
  return text.get();
}

// Our own user's SID: an owner that any process may give its objects, and
// neither Administrators nor SYSTEM.
[[nodiscard]] std::wstring OurUserSid() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
    throw StandInError("OpenProcessToken", GetLastError());
  }
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    throw StandInError("GetTokenInformation", GetLastError());
  }
  return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

[[nodiscard]] std::optional<std::wstring> OwnerOf(HANDLE object) {
  PSID owner = nullptr;
  UniqueSecurityDescriptor descriptor;
  const DWORD error = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, descriptor.put());
  if (error != ERROR_SUCCESS) {
    throw StandInError("GetSecurityInfo", error);
  }
  return owner == nullptr ? std::nullopt : std::optional<std::wstring>(SidText(owner));
}

// A process that took the queue's name before any run, made its mutex with
// this descriptor, and holds it for as long as the handle is open.
[[nodiscard]] UniqueHandle Squat(const std::wstring& descriptorText) {
  UniqueSecurityDescriptor descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                            nullptr)) {
    throw StandInError("ConvertStringSecurityDescriptorToSecurityDescriptorW", GetLastError());
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  UniqueHandle squatter(CreateMutexExW(&attributes, ProductQueueName, CREATE_MUTEX_INITIAL_OWNER, MUTEX_ALL_ACCESS));
  if (!squatter) {
    throw StandInError("CreateMutexExW", GetLastError());
  }
  return squatter;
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
  EXPECT_EQ(StopsAndStarts(Events()),
            (std::vector<std::string>{"control", "start", "control", "start", "control", "start"}));
  EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
}

// The queue outlives the run that made it: A runs, B starts while A runs, and
// C starts once A has ended while B still runs. C waits for B, as B waited
// for A. (A queue whose name went with the process that made it would let C
// make a queue of its own and run beside B.)
TEST_F(OverlapTest, ARunStartedAfterTheFirstEndedWaitsForTheOneStillRunning) {
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService({L"--stop-ms", L"1500"});
  RunService();

  std::future<LauncherRun> a = Launch({.Args = {L"-a"}});
  // A is inside its sequence once the service has its stop control.
  const std::uint64_t waitStart = GetTickCount64();
  while (Controls().empty() && GetTickCount64() - waitStart < SlowestRunMs) {
    Sleep(20);
  }
  std::future<LauncherRun> b = Launch({.Args = {L"-a"}});
  const LauncherRun runA = a.get();
  std::future<LauncherRun> c = Launch({.Args = {L"-a"}});
  const LauncherRun runB = b.get();
  const LauncherRun runC = c.get();

  for (const LauncherRun* run : {&runA, &runB, &runC}) {
    ASSERT_TRUE(FinishedWithoutDialog(*run));
  }
  EXPECT_LT(runB.StartTick, runA.EndTick) << "B started while A ran";
  EXPECT_LT(runC.StartTick, runB.EndTick) << "C started while B ran";
  EXPECT_GT(runC.EndTick, runB.EndTick) << "C ended after B";
  EXPECT_EQ(Starts(), (std::vector<Args>(3, {L"8081"})));
  EXPECT_EQ(StopsAndStarts(Events()),
            (std::vector<std::string>{"control", "start", "control", "start", "control", "start"}));
  EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
  std::cout << "staggered runs: A " << runA.EndTick - runA.StartTick << " ms, B " << runB.EndTick - runB.StartTick
            << " ms, C " << runC.EndTick - runC.StartTick << " ms\n";
}

// Any process may take the Global name first and hold it for ever. A mutex
// that Administrators do not own is not the queue, so the run goes on at once
// as it would alone, whether the squatter lets it in or refuses it.
TEST_F(OverlapTest, ASquatterOnTheNameHoldsNobodyUp) {
  struct SquatterCase {
    const char* Name = nullptr;
    const wchar_t* Dacl = nullptr;  // nothing: no squatter, for the time a run takes alone
  };
  const std::wstring user = OurUserSid();
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService();
  RunService();
  for (const auto& [name, dacl] : {
           SquatterCase{"none"},
           SquatterCase{"readable by everyone", L"D:P(A;;GA;;;WD)"},
           SquatterCase{"refusing everyone", L"D:P"},
       }) {
    UniqueHandle squatter;
    if (dacl != nullptr) {
      squatter = Squat(L"O:" + user + dacl);
      ASSERT_EQ(OwnerOf(squatter.get()), user) << name;
    }

    const LauncherRun run = Run({.Args = {L"-a"}});

    ASSERT_TRUE(FinishedWithoutDialog(run)) << name;
    // A run that waited would take the queue's 60 s.
    EXPECT_LT(run.EndTick - run.StartTick, SlowestRunMs) << name;
    EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}}) << name;
    EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING)) << name;
    std::cout << "squatter " << name << ": run took " << run.EndTick - run.StartTick << " ms\n";
  }
}

}  // namespace

}  // namespace servicelauncher
