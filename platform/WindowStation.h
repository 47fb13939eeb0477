// The window station the process runs in: whether anyone can see its desktops.
#pragma once

#include <cstdint>

namespace servicelauncher {

class IWindowStation {
 public:
  IWindowStation() = default;
  IWindowStation(const IWindowStation&) = delete;
  IWindowStation& operator=(const IWindowStation&) = delete;
  virtual ~IWindowStation() = default;

  // GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS): whether
  // WSF_VISIBLE is set. Clear for services, SYSTEM jobs and scheduled tasks
  // with nobody logged on, whose dialogs nobody could ever answer. Raises
  // EOSError when the flags cannot be read.
  [[nodiscard]] virtual bool IsVisible() = 0;
  // ProcessIdToSessionId for this process. Session 0 holds the services and
  // nobody has seen its desktop since Vista, though its WinSta0 is marked
  // visible. Raises EOSError when the session cannot be read.
  [[nodiscard]] virtual std::uint32_t SessionId() = 0;
};

}  // namespace servicelauncher
