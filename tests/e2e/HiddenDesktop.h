// A window station of the test's own with one desktop: like the one a
// service, a job running as SYSTEM or a scheduled task runs in, it is not
// visible, and nobody can see or answer a dialog shown there.
#pragma once

#include <string>

#include "platform/win32/WinApi.h"

class HiddenDesktop {
 public:
  // Throws StandInError when the station or its desktop cannot be made.
  HiddenDesktop();
  HiddenDesktop(const HiddenDesktop&) = delete;
  HiddenDesktop& operator=(const HiddenDesktop&) = delete;
  ~HiddenDesktop();

  // "<station>\Default", as STARTUPINFOW::lpDesktop names it.
  [[nodiscard]] const std::wstring& Name() const noexcept { return Name_; }

 private:
  HWINSTA Station_ = nullptr;
  HDESK Desktop_ = nullptr;
  std::wstring Name_;
};
