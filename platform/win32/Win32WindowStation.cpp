#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

bool Win32WindowStation::IsVisible() {
  // The process's window station handle needs no closing.
  USEROBJECTFLAGS flags{};
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), nullptr)) {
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
