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

}  // namespace servicelauncher
