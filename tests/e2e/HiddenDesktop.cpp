#include "tests/e2e/HiddenDesktop.h"

#include "tests/standin/StandInControl.h"

namespace servicelauncher {

HiddenDesktop::HiddenDesktop() {
  // One name per test process, should an earlier one have left its station.
  const std::wstring station = L"LauncherTest" + std::to_wstring(GetCurrentProcessId());
  Station_.reset(CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr));
  if (!Station_) {
    throw StandInError("CreateWindowStationW", GetLastError());
  }
  // A desktop is made in the process's own window station: switch to the new
  // one for the call and straight back.
  const HWINSTA ours = GetProcessWindowStation();
  if (!SetProcessWindowStation(Station_.get())) {
    throw StandInError("SetProcessWindowStation", GetLastError());
  }
  Desktop_.reset(CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  const DWORD error = GetLastError();
  SetProcessWindowStation(ours);
  if (!Desktop_) {
    throw StandInError("CreateDesktopW", error);
  }
  Name_ = station + L"\\Default";
}

}  // namespace servicelauncher
