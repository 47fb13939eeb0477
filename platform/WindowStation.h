// The window station the process runs in, and how its starter asked it to
// show: whether anyone can see its desktops.
#pragma once

#include <cstdint>
#include <optional>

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
  // GetStartupInfoW's wShowWindow when its starter set STARTF_USESHOWWINDOW,
  // nothing otherwise. The process's first window takes that show command in
  // place of its own, so a starter that asked for SW_HIDE may get an
  // invisible box that waits for ever.
  [[nodiscard]] virtual std::optional<std::uint32_t> StartupShowCommand() noexcept = 0;
};

}  // namespace servicelauncher
