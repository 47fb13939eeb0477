// A window station of the test's own with one desktop: like the one a
// service, a job running as SYSTEM or a scheduled task runs in, it is not
// visible, and nobody can see or answer a dialog shown there.
#pragma once

#include <string>

#include "platform/win32/WinApi.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

class HiddenDesktop {
 public:
  // Raises EOSError when the station or its desktop cannot be made.
  HiddenDesktop();
  HiddenDesktop(const HiddenDesktop&) = delete;
  HiddenDesktop& operator=(const HiddenDesktop&) = delete;
  ~HiddenDesktop() = default;

  // "<station>\Default", as STARTUPINFOW::lpDesktop names it.
  [[nodiscard]] const std::wstring& Name() const noexcept { return Name_; }

 private:
  // Declared in this order so that the desktop closes before its station.
  UniqueHWinSta Station_;
  UniqueHDesk Desktop_;
  std::wstring Name_;
};

}  // namespace servicelauncher
