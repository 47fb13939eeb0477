// A tiny installer for the stand-in service, for scripts (the demo, the
// benchmarks). The stand-in's own options are described at the top of
// StandInService.cpp.
//
//   standin_ctl install <name> <service options...>
//       Creates <name> as an own-process, demand-start service whose binary
//       path is standin_service.exe (beside standin_ctl.exe) with the options,
//       e.g. standin_ctl install GlyphtagApplyIconService --log C:\t\log.txt
//   standin_ctl start <name> [start arguments...]
//       Starts it and waits up to 10 s until it runs or stops again.
//   standin_ctl state <name>
//       Prints its state code (1 stopped, 2 start pending, 3 stop pending,
//       4 running; 0 not installed).
//   standin_ctl remove <name>
//       Stops it (ending its process if it will not stop within 10 s),
//       deletes it and waits until it is gone. Succeeds if it was not there.
//
// Exit code 0 on success, 1 when a service-manager call failed (the reason
// goes to stderr), 2 for a usage error.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinApi.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/ModuleFolder.h"

namespace servicelauncher {

namespace {

constexpr DWORD TimeoutMs = 10000;

constexpr wchar_t Usage[] =
    L"usage: standin_ctl install <name> <service options...>\n"
    L"       standin_ctl start <name> [start arguments...]\n"
    L"       standin_ctl state <name>\n"
    L"       standin_ctl remove <name>\n";

[[nodiscard]] std::wstring ServiceExeBesideUs() { return ModuleFolder() + L"standin_service.exe"; }

int Run(std::wstring_view command, const std::wstring& name, const std::vector<std::wstring>& rest) {
  if (command == L"install") {
    std::vector<std::wstring> binaryPath = {ServiceExeBesideUs()};
    binaryPath.insert(binaryPath.end(), rest.begin(), rest.end());
    InstallStandIn(name, JoinCommandLine(binaryPath));
    return 0;
  }
  if (command == L"start") {
    StartStandIn(name, rest);
    const ULONGLONG deadline = GetTickCount64() + TimeoutMs;
    DWORD state = 0;
    while ((state = StandInState(name)) != SERVICE_RUNNING && state != SERVICE_STOPPED && GetTickCount64() < deadline) {
      Sleep(50);
    }
    if (state != SERVICE_RUNNING) {
      std::fwprintf(stderr, L"standin_ctl: %ls did not reach running (state %lu)\n", name.c_str(), state);
      return 1;
    }
    return 0;
  }
  if (command == L"state" && rest.empty()) {
    std::wprintf(L"%lu\n", StandInState(name));
    return 0;
  }
  if (command == L"remove" && rest.empty()) {
    RemoveStandIn(name, TimeoutMs);
    return 0;
  }
  std::fputws(Usage, stderr);
  return 2;
}

}  // namespace

int Main(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputws(Usage, stderr);
    return 2;
  }
  try {
    return Run(argv[1], argv[2], std::vector<std::wstring>(argv + 3, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin_ctl: %s\n", error.what());
    return 1;
  }
}

}  // namespace servicelauncher

int wmain(int argc, wchar_t** argv) { return servicelauncher::Main(argc, argv); }
