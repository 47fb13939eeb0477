#include "tests/e2e/HiddenDesktop.h"

#include "tests/standin/StandInControl.h"

HiddenDesktop::HiddenDesktop() {
  // One name per test process, should an earlier one have left its station.
  const std::wstring station = L"LauncherTest" + std::to_wstring(GetCurrentProcessId());
  Station_ = CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
  if (Station_ == nullptr) {
    throw StandInError("CreateWindowStationW", GetLastError());
  }
  // A desktop is made in the process's own window station: switch to the new
  // one for the call and straight back.
  const HWINSTA ours = GetProcessWindowStation();
  if (!SetProcessWindowStation(Station_)) {
    const DWORD error = GetLastError();
    CloseWindowStation(Station_);
    throw StandInError("SetProcessWindowStation", error);
  }
  Desktop_ = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  const DWORD error = GetLastError();
  SetProcessWindowStation(ours);
  if (Desktop_ == nullptr) {
    CloseWindowStation(Station_);
    throw StandInError("CreateDesktopW", error);
  }
  Name_ = station + L"\\Default";
}

HiddenDesktop::~HiddenDesktop() {
  CloseDesktop(Desktop_);
  CloseWindowStation(Station_);
}
