#include "tests/e2e/HiddenDesktop.h"

#include <memory>
#include <type_traits>

#include "platform/win32/RaiseLastOSError.h"

namespace servicelauncher {

HiddenDesktop::HiddenDesktop() {
  // One name per test process, should an earlier one have left its station.
  const std::wstring station = L"LauncherTest" + std::to_wstring(GetCurrentProcessId());
  Station_.reset(CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr));
  if (!Station_) {
    RaiseLastOSError();
  }
  // A desktop is made in the process's own window station: switch to the new
  // one for the call, and back as soon as it has returned, failed or not.
  const HWINSTA ours = GetProcessWindowStation();
  if (!SetProcessWindowStation(Station_.get())) {
    RaiseLastOSError();
  }
  const std::unique_ptr<std::remove_pointer_t<HWINSTA>, decltype(&SetProcessWindowStation)> switchBack(
      ours, &SetProcessWindowStation);
  Desktop_.reset(CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  if (!Desktop_) {
    RaiseLastOSError();
  }
  Name_ = station + L"\\Default";
}

}  // namespace servicelauncher
