// Whether the Windows-side suites may change the machine they run on. They
// stop and delete the service of the product's name, delete the product's
// settings key in both registry views and remove what the installers leave
// (folders, the event source, the uninstall entries): harmless in the Wine
// prefix a build tree makes for them, or on a machine kept for tests, and
// ruinous where the product itself is installed. So they change no other
// machine, and say what they found there that they would have removed.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinApi.h"
#include "tests/support/Product.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

// Set to 1 on a machine kept for these tests, such as a throwaway virtual
// machine or a CI runner, to let them change it whatever they find there.
inline constexpr wchar_t TestMachineVariable[] = L"SERVICELAUNCHER_TEST_MACHINE";
// cmake/WinePrefix.cmake leaves this file in the drive_c of every prefix it
// boots for a build tree; under Wine, its presence marks such a prefix.
inline constexpr wchar_t TreePrefixMarker[] = L"C:\\servicelauncher-test-prefix.txt";
// It leaves this one instead in the prefix it makes for the guard's own test
// (MachineGuardTest.cpp), which the suites must refuse and that test alone
// may clean.
inline constexpr wchar_t GuardTestPrefixMarker[] = L"C:\\servicelauncher-guard-test-prefix.txt";
// How a suite's refusal starts, on standard error.
inline constexpr wchar_t RefusalText[] = L"Refusing to change this machine";
// Written into the product's key by every test that creates it, before
// anything else, so that a key a cut-short run left behind is known as ours.
inline constexpr wchar_t WrittenByTestsValue[] = L"WrittenByServiceLauncherTests";

// Marks a product key a test opened for writing as the tests' own.
[[nodiscard]] inline LSTATUS MarkAsWrittenByTests(HKEY key) {
  const DWORD one = 1;
  return RegSetValueExW(key, WrittenByTestsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
}

namespace machine_guard {

[[nodiscard]] inline bool MarkedAsTestMachine() {
  wchar_t value[4] = {};
  const DWORD length = GetEnvironmentVariableW(TestMachineVariable, value, 4);
  return length == 1 && value[0] == L'1';
}

[[nodiscard]] inline bool InTreePrefix() { return RunningUnderWine() && FileExists(TreePrefixMarker); }

[[nodiscard]] inline std::wstring_view FileName(std::wstring_view path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// The program a service's binary path starts, quoted or not.
[[nodiscard]] inline std::wstring_view ProgramOf(std::wstring_view binaryPath) {
  if (binaryPath.starts_with(L'"')) {
    binaryPath.remove_prefix(1);
    return binaryPath.substr(0, binaryPath.find(L'"'));
  }
  return binaryPath.substr(0, binaryPath.find(L' '));
}

[[nodiscard]] inline bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// What stands against changing the service: empty when it is missing or
// runs the stand-in (what a cut-short run leaves).
[[nodiscard]] inline std::wstring ServiceFound(std::wstring_view standInExe) {
  const std::wstring name = ProductServiceName;
  const UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    return L"the service control manager cannot be opened (error " + std::to_wstring(GetLastError()) +
           L"), so whether service " + name + L" is the product's cannot be told";
  }
  const UniqueScHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
  if (!service) {
    const DWORD error = GetLastError();
    return error == ERROR_SERVICE_DOES_NOT_EXIST
               ? std::wstring()
               : L"service " + name + L" exists and cannot be read (error " + std::to_wstring(error) + L')';
  }
  DWORD needed = 0;
  (void)QueryServiceConfigW(service.get(), nullptr, 0, &needed);
  // Whole entries, so that the buffer is aligned for one.
  std::vector<QUERY_SERVICE_CONFIGW> config(
      (needed + sizeof(QUERY_SERVICE_CONFIGW) - 1) / sizeof(QUERY_SERVICE_CONFIGW) + 1);
  if (!QueryServiceConfigW(service.get(), config.data(),
                           static_cast<DWORD>(config.size() * sizeof(QUERY_SERVICE_CONFIGW)), &needed)) {
    return L"service " + name + L" exists and its program cannot be read (error " + std::to_wstring(GetLastError()) +
           L')';
  }
  const std::wstring binaryPath = config.front().lpBinaryPathName != nullptr ? config.front().lpBinaryPathName : L"";
  if (SameName(FileName(ProgramOf(binaryPath)), FileName(standInExe))) {
    return {};
  }
  return L"service " + name + L" exists and runs " + binaryPath + L", not the stand-in";
}

[[nodiscard]] inline std::wstring ViewName(REGSAM view) {
  return view == KEY_WOW64_64KEY ? L" (64-bit view)" : L" (32-bit view)";
}

// What stands against deleting the product's key in this view: empty when it
// is missing or a test wrote it.
[[nodiscard]] inline std::wstring KeyFound(REGSAM view) {
  const std::wstring key = std::wstring(L"HKEY_LOCAL_MACHINE\\") + ProductKeyPath + ViewName(view);
  UniqueHKey opened;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath, 0, KEY_QUERY_VALUE | view, opened.put());
  if (status == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (status != ERROR_SUCCESS) {
    return key + L" exists and cannot be read (error " + std::to_wstring(status) + L')';
  }
  if (RegQueryValueExW(opened.get(), WrittenByTestsValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    return {};
  }
  return key + L" exists and no test wrote it";
}

// What stands against deleting this key under HKEY_LOCAL_MACHINE in this
// view: empty when it is missing.
[[nodiscard]] inline std::wstring RemovedKeyFound(const std::wstring& path, REGSAM view) {
  UniqueHKey opened;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, opened.put());
  return status == ERROR_FILE_NOT_FOUND ? std::wstring() : L"HKEY_LOCAL_MACHINE\\" + path + ViewName(view) + L" exists";
}

}  // namespace machine_guard

// Empty when the suite may change this machine: a build tree's Wine prefix,
// or one marked for tests. Else why not, in one line, with what the suite
// would remove that is there: the service unless it runs the stand-in
// (standInExe), the product's key unless a test wrote it, and the folders and
// the keys under HKEY_LOCAL_MACHINE (in either view) the suite removes.
[[nodiscard]] inline std::wstring WhatForbidsChangingThisMachine(std::wstring_view standInExe,
                                                                 std::span<const std::wstring> foldersRemoved,
                                                                 std::span<const std::wstring> keysRemoved) {
  if (machine_guard::MarkedAsTestMachine() || machine_guard::InTreePrefix()) {
    return {};
  }
  std::vector<std::wstring> found = {machine_guard::ServiceFound(standInExe), machine_guard::KeyFound(KEY_WOW64_64KEY),
                                     machine_guard::KeyFound(KEY_WOW64_32KEY)};
  for (const std::wstring& folder : foldersRemoved) {
    if (FolderExists(folder)) {
      found.push_back(L"folder " + folder + L" exists");
    }
  }
  for (const std::wstring& key : keysRemoved) {
    for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
      found.push_back(machine_guard::RemovedKeyFound(key, view));
    }
  }
  std::wstring line = L"it is neither a build tree's Wine prefix nor marked for tests";
  std::wstring separator = L", and of what the suite removes it holds: ";
  for (const std::wstring& what : found) {
    if (!what.empty()) {
      line += separator + what;
      separator = L"; ";
    }
  }
  return line;
}

// For a suite's entry, before anything is changed: true when it may go on;
// else it has said why, in one line on standard error, and how to mark a
// machine that may be changed.
[[nodiscard]] inline bool MayChangeThisMachine(std::wstring_view standInExe,
                                               std::span<const std::wstring> foldersRemoved = {},
                                               std::span<const std::wstring> keysRemoved = {}) {
  const std::wstring why = WhatForbidsChangingThisMachine(standInExe, foldersRemoved, keysRemoved);
  if (why.empty()) {
    return true;
  }
  std::fwprintf(stderr,
                L"%ls: %ls. Run the suite through ctest in a cross-built tree, or set %ls=1 on a machine kept for "
                L"tests.\n",
                RefusalText, why.c_str(), TestMachineVariable);
  return false;
}

}  // namespace servicelauncher
