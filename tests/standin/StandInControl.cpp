#include "tests/standin/StandInControl.h"

#include <string>
#include <vector>

#include "tests/support/Narrow.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr DWORD PollMs = 50;

[[noreturn]] void Fail(const char* call, std::wstring_view name) {
  // Read before any string is built, since the calls made for that could overwrite the thread's
  // last error.
  const DWORD error = GetLastError();
  throw StandInError(std::string(call) + " for service " + Narrow(name), error);
}

[[nodiscard]] UniqueScHandle OpenManager() {
  UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) {
    Fail("OpenSCManagerW", L"");
  }
  return manager;
}

// A service marked for deletion still opens until the manager drops it.
[[nodiscard]] bool IsInstalled(std::wstring_view name) {
  const UniqueScHandle manager = OpenManager();
  const UniqueScHandle service(OpenServiceW(manager.get(), std::wstring(name).c_str(), SERVICE_QUERY_STATUS));
  // Only the "does not exist" error counts as gone; after any other failure to open, the caller
  // keeps waiting.
  return service || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

[[nodiscard]] bool QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
  DWORD needed = 0;
  return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                              &needed) != FALSE;
}

void RequestQuit(std::wstring_view name) {
  const UniqueHandle quit(OpenEventW(EVENT_MODIFY_STATE, FALSE, (StandInQuitEventPrefix + std::wstring(name)).c_str()));
  if (quit) {
    SetEvent(quit.get());
  }
}

[[nodiscard]] bool WaitUntilStopped(SC_HANDLE service, std::wstring_view name, ULONGLONG deadline) {
  SERVICE_STATUS_PROCESS status{};
  while (QueryStatus(service, status) && status.dwCurrentState != SERVICE_STOPPED) {
    // The state is read before the clock, so a service already stopped succeeds even when the
    // deadline has passed.
    if (GetTickCount64() >= deadline) {
      return false;
    }
    // The event exists only once the service runs: ask again each round.
    RequestQuit(name);
    Sleep(PollMs);
  }
  return true;
}

// The last resort for a service that neither stops nor answers its controls.
void EndServiceProcess(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  if (!QueryStatus(service, status) || status.dwProcessId == 0) {
    return;
  }
  const UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId));
  if (process) {
    TerminateProcess(process.get(), 1);
    // TerminateProcess only starts the ending, so give the process up to five seconds to be gone.
    WaitForSingleObject(process.get(), 5000);
  }
}

}  // namespace

// With "CreateServiceW for service Demo" and 5, what() reads "CreateServiceW for service Demo
// failed with error 5".
StandInError::StandInError(const std::string& what, DWORD errorCode)
    : std::runtime_error(what + " failed with error " + std::to_string(errorCode)), ErrorCode_(errorCode) {}

std::wstring QuoteArgument(std::wstring_view argument) {
  // An empty argument must take the quoted path: it becomes "" and would otherwise vanish from the
  // command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  // Backslashes are literal except before a quote, where they escape in pairs.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t ch : argument) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 1 * 2 + 1 = 3: two give back the backslash, the third
    // escapes the quote. Before any other character the count stays as it was.
    quoted.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += ch;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring JoinCommandLine(std::span<const std::wstring> arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    // QuoteArgument never returns an empty string, so the line is empty only before the first
    // argument.
    if (!line.empty()) {
      line += L' ';
    }
    line += QuoteArgument(argument);
  }
  return line;
}

void InstallStandIn(std::wstring_view name, std::wstring_view binaryPath) {
  const UniqueScHandle manager = OpenManager();
  const std::wstring serviceName(name);
  const std::wstring path(binaryPath);
  // The manager reads the path as a command line, so a path with blanks must arrive already
  // quoted, as JoinCommandLine leaves it.
  const UniqueScHandle service(CreateServiceW(
      manager.get(), serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
      SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) {
    Fail("CreateServiceW", name);
  }
}

void StartStandIn(std::wstring_view name, std::span<const std::wstring> arguments) {
  const UniqueScHandle manager = OpenManager();
  const UniqueScHandle service(OpenServiceW(manager.get(), std::wstring(name).c_str(), SERVICE_START));
  if (!service) {
    Fail("OpenServiceW", name);
  }
  // Holds pointers into the caller's strings, which must stay unchanged until StartServiceW
  // returns.
  std::vector<const wchar_t*> vector;
  for (const std::wstring& argument : arguments) {
    vector.push_back(argument.c_str());
  }
  if (!StartServiceW(service.get(), static_cast<DWORD>(vector.size()), vector.empty() ? nullptr : vector.data())) {
    Fail("StartServiceW", name);
  }
}

DWORD StandInState(std::wstring_view name) {
  // Asks for no more than the right to connect, as reading a state needs no other manager access.
  const UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    return 0;
  }
  const UniqueScHandle service(OpenServiceW(manager.get(), std::wstring(name).c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  if (!service || !QueryServiceStatus(service.get(), &status)) {
    return 0;
  }
  return status.dwCurrentState;
}

bool WaitForStandInState(std::wstring_view name, DWORD state, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (StandInState(name) != state) {
    if (GetTickCount64() >= deadline) {
      return false;
    }
    Sleep(PollMs);
  }
  return true;
}

void RemoveStandIn(std::wstring_view name, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  {
    // This block closes both handles before the wait below; left open, they would keep the deleted
    // service known to the manager.
    const UniqueScHandle manager = OpenManager();
    const UniqueScHandle service(OpenServiceW(manager.get(), std::wstring(name).c_str(), SERVICE_ALL_ACCESS));
    if (!service) {
      if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
        return;
      }
      Fail("OpenServiceW", name);
    }
    if (!WaitUntilStopped(service.get(), name, deadline)) {
      EndServiceProcess(service.get());
      // The first deadline is spent by now, so the wait after ending the process gets a fresh
      // timeoutMs.
      if (!WaitUntilStopped(service.get(), name, GetTickCount64() + timeoutMs)) {
        throw StandInError("Stopping service " + Narrow(name), ERROR_SERVICE_REQUEST_TIMEOUT);
      }
    }
    // A service already marked for deletion needs only the wait that follows, so this error is not
    // a failure.
    if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
      Fail("DeleteService", name);
    }
  }
  // The manager drops a deleted service once its last handle is closed.
  while (IsInstalled(name)) {
    if (GetTickCount64() >= deadline + timeoutMs) {
      throw StandInError("Removing service " + Narrow(name), ERROR_SERVICE_MARKED_FOR_DELETE);
    }
    Sleep(PollMs);
  }
}

}  // namespace servicelauncher
