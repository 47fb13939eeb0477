// The benchmark's floor: a GUI exe, built like the launcher, that does
// nothing, so that its run time and memory are what starting a process costs.
// Given "pump", it first services its message queue once, as the launcher's
// waits do, to show what the message queue alone costs under the system.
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
  return 0;
}
