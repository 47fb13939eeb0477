#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/SystemDll.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

bool Win32WindowStation::IsVisible() {
  // Both calls are user32's, loaded here when no dialog has loaded it yet.
  // The process's window station handle needs no closing.
  const HWINSTA station = SERVICELAUNCHER_ON_DEMAND(User32(), GetProcessWindowStation)();
  USEROBJECTFLAGS flags{};
  if (!SERVICELAUNCHER_ON_DEMAND(User32(), GetUserObjectInformationW)(station, UOI_FLAGS, &flags, sizeof(flags),
                                                                      nullptr)) {
    RaiseLastOSError();
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::uint32_t Win32WindowStation::SessionId() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
    RaiseLastOSError();
  }
  return session;
}

std::optional<std::uint32_t> Win32WindowStation::StartupShowCommand() noexcept {
  // Cannot fail: the system copied the starter's STARTUPINFO when it made the process.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) {
    return std::nullopt;
  }
  return startup.wShowWindow;
}

}  // namespace servicelauncher
