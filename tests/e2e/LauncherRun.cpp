#include "tests/e2e/LauncherRun.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>

#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

// After <windows.h>, whose types it uses.
#include <psapi.h>

#include "tests/e2e/DialogDriver.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/ReadToEnd.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr DWORD PollMs = 50;

struct WindowSearch {
  DWORD ProcessId;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.ProcessId && IsWindowVisible(window)) {
    search.Found.push_back(window);
  }
  return TRUE;
}

// The process's peak memory. Read while the process runs: Wine answers from
// the Unix process, which is gone once it has ended.
[[nodiscard]] std::uint64_t PeakMemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
    return 0;
  }
  return std::max<std::uint64_t>(counters.PeakWorkingSetSize, counters.PeakPagefileUsage);
}

// The visible top-level windows of one process: a dialog of the launcher's
// and not one that merely carries the same caption.
[[nodiscard]] std::vector<HWND> VisibleWindowsOf(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

[[nodiscard]] bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

[[nodiscard]] std::wstring_view NameOf(std::wstring_view entry) {
  // Entries such as "=C:=C:\dir" keep the drive's current folder; their name
  // starts after the first character.
  return entry.substr(0, entry.find(L'=', 1));
}

// Our own environment with "AppData" replaced: Wine sets it afresh for a
// process started from Unix, but not for one we start.
[[nodiscard]] std::wstring EnvironmentBlock(const std::optional<std::wstring>& appData) {
  std::vector<std::wstring> entries;
  const UniqueEnvironmentStrings strings(GetEnvironmentStringsW());
  for (const wchar_t* entry = strings.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    if (!SameName(NameOf(entry), L"AppData")) {
      entries.emplace_back(entry);
    }
  }
  if (appData) {
    entries.push_back(L"AppData=" + *appData);
  }
  // The block is meant to be sorted by name, ignoring case.
  std::ranges::stable_sort(entries, [](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view left = NameOf(a);
    const std::wstring_view right = NameOf(b);
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// A pipe for the launcher's standard error. Large enough that the launcher
// never waits for us to read: we read only once it has ended.
class StandardErrorPipe {
 public:
  StandardErrorPipe() = default;
  StandardErrorPipe(const StandardErrorPipe&) = delete;
  StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;
  ~StandardErrorPipe() = default;

  // Makes the pipe and hands its inheritable write end to the child.
  void GiveTo(STARTUPINFOW& startup) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    if (!CreatePipe(Read_.put(), Write_.put(), &inheritable, 64 * 1024)) {
      RaiseLastOSError();
    }
    SetHandleInformation(Read_.get(), HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdError = Write_.get();
  }
  // Our copy of the write end goes, so that reading ends when the child's does.
  void Started() noexcept { Write_.reset(); }

  [[nodiscard]] HANDLE ReadEnd() const noexcept { return Read_.get(); }

 private:
  UniqueHandle Read_;
  UniqueHandle Write_;
};

}  // namespace

LauncherRun RunLauncher(const LaunchOptions& options) {
  std::vector<std::wstring> arguments = {LauncherExe()};
  if (!options.RawArgs) {
    arguments.insert(arguments.end(), options.Args.begin(), options.Args.end());
  }
  std::wstring commandLine = JoinCommandLine(arguments);
  if (options.RawArgs) {
    commandLine += L' ' + *options.RawArgs;
  }
  std::wstring environment = EnvironmentBlock(options.AppData);

  LauncherRun run;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring desktop = options.Desktop.value_or(L"");
  if (options.Desktop) {
    startup.lpDesktop = desktop.data();
  }
  if (options.ShowCommand) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *options.ShowCommand;
  }
  StandardErrorPipe standardError;
  if (options.CaptureStandardError) {
    standardError.GiveTo(startup);
  }
  PROCESS_INFORMATION info{};
  run.StartTick = GetTickCount64();
  if (!CreateProcessW(LauncherExe().c_str(), commandLine.data(), nullptr, nullptr, options.CaptureStandardError,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      options.WorkingFolder.empty() ? nullptr : options.WorkingFolder.c_str(), &startup, &info)) {
    RaiseLastOSError();
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  standardError.Started();

  DialogDriver driver(options.PromptReplies);
  std::set<HWND> handled;
  while (true) {
    run.PeakMemoryBytes = std::max(run.PeakMemoryBytes, PeakMemoryOf(process.get()));
    const DWORD waited = WaitForSingleObject(process.get(), PollMs);
    if (waited == WAIT_OBJECT_0) {
      run.Finished = true;
      break;
    }
    for (const HWND window : VisibleWindowsOf(info.dwProcessId)) {
      if (!handled.contains(window) && driver.Handle(window, run.Dialogs)) {
        handled.insert(window);
      }
    }
    if (GetTickCount64() - run.StartTick > options.TimeoutMs) {
      TerminateProcess(process.get(), 0xDEAD);
      WaitForSingleObject(process.get(), 5000);
      break;
    }
  }
  run.EndTick = GetTickCount64();
  if (options.CaptureStandardError) {
    run.StandardError = ReadToEnd(standardError.ReadEnd());
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  run.ExitCode = exitCode;
  return run;
}

std::wstring ExpectedOsErrorText(std::uint32_t errorCode) {
  UniqueLocalString buffer;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::wstring system = length == 0 ? std::wstring() : std::wstring(buffer.get(), length);
  while (!system.empty() && (system.back() <= L' ' || system.back() == L'.')) {
    system.pop_back();
  }
  return L"System Error.  Code: " + std::to_wstring(errorCode) + L".\r\n" + system + L".";
}

}  // namespace servicelauncher
