// The benchmark's bare processes: GUI exes, built like the launcher, that do
// nothing, so that their run time and memory are what starting a process
// costs. noop imports user32 like a usual GUI program; given "pump", it first
// services its message queue once, to show what the queue alone costs.
// noop_advapi32 loads advapi32 as every run of the launcher does, and nothing
// more.
#include <cwchar>

#include "platform/win32/WinApi.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, [[maybe_unused]] PWSTR commandLine, int /*show*/) {
#ifdef NOOP_WITH_USER32
  if (std::wcsstr(commandLine, L"pump") != nullptr) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  }
#endif
#ifdef NOOP_WITH_ADVAPI32
  // Any call will do; this one cannot fail and keeps the import.
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    CloseHandle(token);
  }
#endif
  return 0;
}
