// The suites' guard (MachineGuard.h) on a machine no build tree made: run in
// a Wine prefix copied from the booted one without the tree's marker, it
// starts each suite given, which must refuse whatever the marking variable
// holds short of 1, name what it found there of what it would remove, and
// leave the machine as it was. To plant the product's traces, it removes
// them first and after: so it runs only in the prefix a build tree made for
// it (GuardTestPrefixMarker) or on a machine marked for tests, and refuses
// any other, a user's own Wine prefix above all, changing nothing.
//
//   machine_guard_tests --suite=<e2e_tests.exe> [--installer-suite=<installer_tests.exe>]
//                       --launcher=<exe> --standin=<exe> [gtest options]
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ProductFacts.h"
#include "platform/win32/WinApi.h"
#include "tests/support/MachineGuard.h"
#include "tests/support/Narrow.h"
#include "tests/support/Product.h"
#include "tests/support/ReadToEnd.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): set once from the command line, read-only after.
std::wstring EndToEndSuite;
std::wstring InstallerSuite;
bool MayClean = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Another program than the stand-in, as the product's own service would run.
constexpr wchar_t OtherProgram[] = L"C:\\windows\\system32\\notepad.exe";
// What the installer suite removes beside the product's key and event
// source (EventSourceKey): the NSIS recipe's uninstall entry, named after
// the product.
[[nodiscard]] std::wstring UninstallEntryKey() {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::wstring(EventSourceName);
}
constexpr wchar_t PlantedValue[] = L"PlantedByTheGuardTest";

struct SuiteRun {
  DWORD Status = 0;
  std::string Errors;
};

// Runs the suite to its end with the marking variable set to marking (unset
// where null), its standard error caught.
[[nodiscard]] SuiteRun RunSuite(const std::wstring& suite, const wchar_t* marking) {
  std::wstring command = L'"' + suite + L"\" --launcher=\"" + LauncherExe() + L"\" --standin=\"" + StandInExe() + L'"';
  if (suite == InstallerSuite) {
    command += L" --recipe=nsis --installer=setup.exe";
  }
  SECURITY_ATTRIBUTES inherited{};
  inherited.nLength = sizeof(inherited);
  inherited.bInheritHandle = TRUE;
  UniqueHandle readEnd;
  UniqueHandle writeEnd;
  EXPECT_TRUE(CreatePipe(readEnd.put(), writeEnd.put(), &inherited, 0));
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  SetEnvironmentVariableW(TestMachineVariable, marking);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(TestMachineVariable, nullptr);
  writeEnd.reset();
  SuiteRun run;
  if (!started) {
    ADD_FAILURE() << "cannot start " << Narrow(command) << ": error " << GetLastError();
    return run;
  }
  const UniqueHandle processHandle(process.hProcess);
  const UniqueHandle threadHandle(process.hThread);
  run.Errors = ReadToEnd(readEnd.get());
  WaitForSingleObject(processHandle.get(), INFINITE);
  GetExitCodeProcess(processHandle.get(), &run.Status);
  return run;
}

// The service's program, or nothing where there is no such service.
[[nodiscard]] std::optional<std::wstring> ServiceProgram() {
  const UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const UniqueScHandle service(OpenServiceW(manager.get(), ProductServiceName, SERVICE_QUERY_CONFIG));
  if (!service) {
    return std::nullopt;
  }
  std::vector<QUERY_SERVICE_CONFIGW> config(64);
  DWORD needed = 0;
  if (!QueryServiceConfigW(service.get(), config.data(),
                           static_cast<DWORD>(config.size() * sizeof(QUERY_SERVICE_CONFIGW)), &needed)) {
    return L"(unreadable)";
  }
  return config.front().lpBinaryPathName;
}

// The planted value of the key in this view, or nothing where the key is not
// there; empty where the key is there without it.
[[nodiscard]] std::optional<std::wstring> Planted(const std::wstring& key, REGSAM view) {
  UniqueHKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t text[512] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegQueryValueExW(opened.get(), PlantedValue, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return std::wstring(text);
}

// Every key the suites remove, in both views.
struct KeyInView {
  std::wstring Key;
  REGSAM View;
};
[[nodiscard]] std::vector<KeyInView> KeysRemoved() {
  std::vector<KeyInView> keys;
  for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
    for (const std::wstring& key : {std::wstring(ProductKeyPath), EventSourceKey(), UninstallEntryKey()}) {
      keys.push_back({key, view});
    }
  }
  return keys;
}

// Empty when this test may clean the machine: a Wine prefix without the
// tree's marker (where the suites refuse), which a tree made for this test
// or that is marked for tests. Else why not.
[[nodiscard]] std::wstring WhatForbidsCleaningThisMachine() {
  if (!RunningUnderWine()) {
    return L"this test runs only under Wine";
  }
  if (FileExists(TreePrefixMarker)) {
    return std::wstring(L"it is a build tree's own prefix (") + TreePrefixMarker + L"), which the suites may change";
  }
  if (!FileExists(GuardTestPrefixMarker) && !machine_guard::MarkedAsTestMachine()) {
    return std::wstring(L"it is not the prefix a build tree made for this test (") + GuardTestPrefixMarker +
           L") nor marked for tests";
  }
  return {};
}

class MachineGuard : public testing::Test {
 protected:
  void SetUp() override {
    // Decided at the entry: the suites' runs change the marking variable.
    ASSERT_TRUE(MayClean) << "the entry refuses this machine";
    RemoveTraces();
  }
  void TearDown() override { RemoveTraces(); }

  // What the product leaves on a machine where it is installed: its service,
  // running its own program; its key in both views, which no test marked;
  // its event source and its entry in Programs and Features.
  static void PlantTraces() {
    const UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    const UniqueScHandle service(CreateServiceW(
        manager.get(), ProductServiceName, ProductServiceName, SERVICE_QUERY_CONFIG, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, OtherProgram, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << "CreateServiceW: error " << GetLastError();
    for (const KeyInView& key : KeysRemoved()) {
      UniqueHKey created;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | key.View, nullptr,
                                created.put(), nullptr),
                ERROR_SUCCESS);
      // Some of these keys are one key in both views (the event source's).
      const std::wstring& value = key.Key;
      ASSERT_EQ(RegSetValueExW(created.get(), PlantedValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    }
  }

  static void RemoveTraces() {
    const UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const UniqueScHandle service(OpenServiceW(manager.get(), ProductServiceName, DELETE));
    if (service) {
      DeleteService(service.get());
    }
    for (const KeyInView& key : KeysRemoved()) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.Key.c_str(), key.View, 0);
    }
  }

  // The suites given, each with what its refusal must name of the traces.
  [[nodiscard]] static std::vector<std::pair<std::wstring, std::vector<std::string>>> Suites() {
    const std::vector<std::string> product = {"service " + Narrow(ProductServiceName) + " exists and runs",
                                              Narrow(ProductKeyPath) + " (64-bit view) exists and no test wrote it",
                                              Narrow(ProductKeyPath) + " (32-bit view) exists and no test wrote it"};
    std::vector<std::pair<std::wstring, std::vector<std::string>>> suites = {{EndToEndSuite, product}};
    if (!InstallerSuite.empty()) {
      std::vector<std::string> installed = product;
      for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
        for (const std::wstring& key : {EventSourceKey(), UninstallEntryKey()}) {
          installed.push_back(Narrow(key + machine_guard::ViewName(view)) + " exists");
        }
      }
      suites.emplace_back(InstallerSuite, installed);
    }
    return suites;
  }

  // Each suite, with the marking variable unset or holding anything but 1,
  // refuses, and names each of its traces where they were planted (and none
  // where they were not).
  static void EachSuiteRefuses(bool withTraces) {
    for (const auto& [suite, traces] : Suites()) {
      for (const wchar_t* marking : {static_cast<const wchar_t*>(nullptr), L"0", L"yes", L"11", L""}) {
        const std::string given = marking == nullptr ? "unset" : "\"" + Narrow(marking) + "\"";
        const SuiteRun run = RunSuite(suite, marking);
        EXPECT_EQ(run.Status, 2U) << Narrow(suite) << ", " << Narrow(TestMachineVariable) << ' ' << given << ":\n"
                                  << run.Errors;
        EXPECT_NE(run.Errors.find(Narrow(RefusalText)), std::string::npos) << run.Errors;
        for (const std::string& trace : traces) {
          EXPECT_EQ(run.Errors.find(trace) != std::string::npos, withTraces)
              << Narrow(suite) << (withTraces ? " does not name " : " names ") << trace << ":\n"
              << run.Errors;
        }
      }
    }
  }
};

TEST_F(MachineGuard, RefusesAMachineNoTreeMadeThoughItHoldsNothingOfTheProduct) {
  EachSuiteRefuses(false);
  EXPECT_EQ(ServiceProgram(), std::nullopt) << "a suite installed the service";
  for (const KeyInView& key : KeysRemoved()) {
    EXPECT_EQ(Planted(key.Key, key.View), std::nullopt)
        << "a suite wrote " << Narrow(key.Key + machine_guard::ViewName(key.View));
  }
}

TEST_F(MachineGuard, RefusesAMachineHoldingTheProductAndLeavesItAsItWas) {
  PlantTraces();
  EachSuiteRefuses(true);
  EXPECT_EQ(ServiceProgram(), std::wstring(OtherProgram)) << "the product's service was changed";
  for (const KeyInView& key : KeysRemoved()) {
    EXPECT_EQ(Planted(key.Key, key.View), key.Key)
        << Narrow(key.Key + machine_guard::ViewName(key.View)) << " was changed";
  }
}

}  // namespace

}  // namespace servicelauncher

// GoogleTest's options first, then the suites and the programs they test;
// anything else is refused.
int wmain(int argc, wchar_t** argv) {
  using namespace servicelauncher;
  testing::InitGoogleTest(&argc, argv);
  // The suites started here must not write into this run's report.
  SetEnvironmentVariableW(L"GTEST_OUTPUT", nullptr);
  std::vector<wchar_t*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument.starts_with(L"--suite=")) {
      EndToEndSuite = WindowsPath(argument.substr(8));
    } else if (argument.starts_with(L"--installer-suite=")) {
      InstallerSuite = WindowsPath(argument.substr(18));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (EndToEndSuite.empty()) {
    std::fwprintf(stderr, L"no suite given: --suite=<e2e_tests.exe>\n");
    return 2;
  }
  if (!InitTestEnvironment(static_cast<int>(rest.size()), rest.data())) {
    return 2;
  }
  const std::wstring why = WhatForbidsCleaningThisMachine();
  MayClean = why.empty();
  if (!MayClean && !GTEST_FLAG_GET(list_tests)) {
    std::fwprintf(stderr,
                  L"%ls: %ls. Run it through ctest in a cross-built tree, or set %ls=1 on a machine kept "
                  L"for tests.\n",
                  RefusalText, why.c_str(), TestMachineVariable);
    return 2;
  }
  return RUN_ALL_TESTS();
}
