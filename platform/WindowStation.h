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
  // WSF_VISIBLE is set. Raises EOSError when the flags cannot be read.
  [[nodiscard]] virtual bool IsVisible() = 0;
  // ProcessIdToSessionId for this process. Raises EOSError when the session
  // cannot be read.
  [[nodiscard]] virtual std::uint32_t SessionId() = 0;
  // GetStartupInfoW's wShowWindow when its starter set STARTF_USESHOWWINDOW,
  // nothing otherwise.
  [[nodiscard]] virtual std::optional<std::uint32_t> StartupShowCommand() noexcept = 0;
};

}  // namespace servicelauncher
