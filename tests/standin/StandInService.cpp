// A stand-in for the product's service, built for the end-to-end tests, the
// demo and the benchmarks only. The product never installs it; standin_ctl
// (or `sc create`) does.
//
// It is a real own-process Win32 service. Its behaviour is chosen by the
// arguments of its binary path, that is, its process command line:
//
//   standin_service.exe --log <file> [--stop-ms <N>] [--ignore-stop]
//                       [--start-pending <N>] [--exit-after <N>] [--fail-start]
//
//   --log <file>         required; the log to append to (created if missing)
//   (no other option)    runs at once, and stops at once on the stop control
//   --stop-ms <N>        on the stop control, stays stop-pending for N ms
//   --ignore-stop        accepts the stop control but keeps running
//   --start-pending <N>  stays start-pending for N ms before it runs
//   --exit-after <N>     stops by itself N ms after it starts running
//   --fail-start         reports stopped with a service-specific error (exit
//                        code 1) at once, without ever running
//
// Whatever its behaviour, setting the event Global\StandInQuit.<service name>
// (StandInQuitEventPrefix in StandInControl.h), which it makes once it runs,
// stops it at once, so that a test can always clean up.
//
// The log has one UTF-8 line per event, fields separated by tabs, the first
// field the GetTickCount64 time in milliseconds (one clock for every process
// on the machine, so the tests can compare it with their own):
//
//   <tick>  process                         the service manager made this
//                                               process (logged as ServiceMain
//                                               runs, with the tick of then):
//                                               the start request less the
//                                               manager's own work, without the
//                                               process's own start
//   <tick>  start    <argv[0]>  <argv[1]> ...   ServiceMain ran; argv[0] is the
//                                               service name, the rest are the
//                                               start arguments
//   <tick>  control  <code>                     the control handler was called
//   <tick>  state    <code>                     a status was reported (1 stopped,
//                                               2 start pending, 3 stop pending,
//                                               4 running)
//
// Run from a console rather than by the service control manager, it prints
// this usage and exits with code 2.
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"
#include "tests/standin/StandInControl.h"

namespace servicelauncher {

namespace {

struct TBehaviour {
  std::wstring LogPath;
  DWORD StopMs = 0;
  bool IgnoreStop = false;
  DWORD StartPendingMs = 0;
  std::optional<DWORD> ExitAfterMs;
  bool FailStart = false;
};

// The service's state lives in the process: the service control manager
// hands ServiceMain no context of ours to keep it in.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TBehaviour Behaviour;
SERVICE_STATUS_HANDLE StatusHandle = nullptr;
SERVICE_STATUS Status{};
// Serialises the log and the status between ServiceMain and the handler,
// which the dispatcher runs on different threads.
CRITICAL_SECTION Lock;
HANDLE StopRequested = nullptr;
HANDLE QuitRequested = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

constexpr wchar_t Usage[] =
    L"standin_service.exe --log <file> [--stop-ms N] [--ignore-stop] [--start-pending N] [--exit-after N] "
    L"[--fail-start]\n"
    L"A test stand-in service: install it with standin_ctl, do not run it directly.\n";

[[nodiscard]] std::string Utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// Opens the file for each line, so a test can read it at any time and a
// later service process appends to what an earlier one wrote.
void AppendLog(std::string_view kind, const std::vector<std::wstring>& fields, std::uint64_t tick = GetTickCount64()) {
  std::string line = std::to_string(tick) + '\t' + std::string(kind);
  for (const std::wstring& field : fields) {
    line += '\t' + Utf8(field);
  }
  line += "\r\n";
  EnterCriticalSection(&Lock);
  {
    const UniqueHFile file(CreateFileW(Behaviour.LogPath.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      DWORD written = 0;
      WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  }
  LeaveCriticalSection(&Lock);
}

void ReportState(DWORD state, DWORD waitHintMs = 0, DWORD serviceExitCode = 0) {
  // Logged first: once it reports stopped, the process may end at any time.
  AppendLog("state", {std::to_wstring(state)});
  EnterCriticalSection(&Lock);
  Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  Status.dwCurrentState = state;
  // A stop control is only delivered to a running service. Quitting is asked
  // for through the quit event, not a control, so no other is accepted.
  Status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  Status.dwWin32ExitCode = serviceExitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  Status.dwServiceSpecificExitCode = serviceExitCode;
  Status.dwWaitHint = waitHintMs;
  Status.dwCheckPoint = waitHintMs == 0 ? 0 : Status.dwCheckPoint + 1;
  SetServiceStatus(StatusHandle, &Status);
  LeaveCriticalSection(&Lock);
}

DWORD WINAPI Handler(DWORD control, DWORD /*eventType*/, void* /*eventData*/, void* /*context*/) {
  AppendLog("control", {std::to_wstring(control)});
  switch (control) {
    case SERVICE_CONTROL_STOP:
      if (!Behaviour.IgnoreStop) {
        SetEvent(StopRequested);
      }
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// Waits for the stop control or the quit event; true for the quit event.
bool WaitForStopOrQuit(DWORD timeoutMs) {
  const HANDLE events[] = {QuitRequested, StopRequested};
  return WaitForMultipleObjects(2, events, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

// The tick count when this process was made: the system time since then,
// taken from the tick count of now.
[[nodiscard]] std::uint64_t CreationTick() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  FILETIME now{};
  const std::uint64_t tick = GetTickCount64();
  GetSystemTimeAsFileTime(&now);
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return tick;
  }
  const auto value = [](const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  };
  const std::uint64_t agoMs = value(now) > value(created) ? (value(now) - value(created)) / 10'000 : 0;
  return tick > agoMs ? tick - agoMs : 0;
}

void WINAPI ServiceMain(DWORD argc, wchar_t** argv) {
  std::vector<std::wstring> arguments(argv, argv + argc);
  AppendLog("process", {}, CreationTick());
  AppendLog("start", arguments);
  const std::wstring name = argc > 0 ? argv[0] : L"";
  QuitRequested = CreateEventW(nullptr, TRUE, FALSE, (StandInQuitEventPrefix + name).c_str());
  StatusHandle = RegisterServiceCtrlHandlerExW(name.c_str(), Handler, nullptr);
  if (StatusHandle == nullptr) {
    return;
  }
  if (Behaviour.FailStart) {
    ReportState(SERVICE_STOPPED, 0, 1);
    return;
  }
  bool quit = false;
  if (Behaviour.StartPendingMs > 0) {
    ReportState(SERVICE_START_PENDING, Behaviour.StartPendingMs + 1000);
    quit = WaitForStopOrQuit(Behaviour.StartPendingMs);
  }
  if (!quit) {
    ReportState(SERVICE_RUNNING);
    quit = WaitForStopOrQuit(Behaviour.ExitAfterMs.value_or(INFINITE));
  }
  if (!quit && Behaviour.StopMs > 0) {
    ReportState(SERVICE_STOP_PENDING, Behaviour.StopMs + 1000);
    WaitForSingleObject(QuitRequested, Behaviour.StopMs);
  }
  ReportState(SERVICE_STOPPED);
}

[[nodiscard]] std::optional<DWORD> Milliseconds(const wchar_t* text) {
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(text, &end, 10);
  if (end == text || *end != L'\0') {
    return std::nullopt;
  }
  return static_cast<DWORD>(value);
}

[[nodiscard]] std::optional<TBehaviour> ParseCommandLine(int argc, wchar_t** argv) {
  TBehaviour behaviour;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view option = argv[i];
    if (option == L"--ignore-stop") {
      behaviour.IgnoreStop = true;
      continue;
    }
    if (option == L"--fail-start") {
      behaviour.FailStart = true;
      continue;
    }
    // Every other option takes a value.
    if (++i == argc) {
      return std::nullopt;
    }
    if (option == L"--log") {
      behaviour.LogPath = argv[i];
      continue;
    }
    const std::optional<DWORD> ms = Milliseconds(argv[i]);
    if (!ms) {
      return std::nullopt;
    }
    if (option == L"--stop-ms") {
      behaviour.StopMs = *ms;
    } else if (option == L"--start-pending") {
      behaviour.StartPendingMs = *ms;
    } else if (option == L"--exit-after") {
      behaviour.ExitAfterMs = ms;
    } else {
      return std::nullopt;
    }
  }
  if (behaviour.LogPath.empty()) {
    return std::nullopt;
  }
  return behaviour;
}

}  // namespace

int Main(int argc, wchar_t** argv) {
  auto behaviour = ParseCommandLine(argc, argv);
  if (!behaviour) {
    std::fputws(Usage, stderr);
    return 2;
  }
  Behaviour = std::move(*behaviour);
  InitializeCriticalSection(&Lock);
  StopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  // An own-process service: the name in the table is not looked at.
  wchar_t name[] = L"";
  const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    std::fputws(Usage, stderr);
    return 2;
  }
  return 0;
}

}  // namespace servicelauncher

int wmain(int argc, wchar_t** argv) { return servicelauncher::Main(argc, argv); }
