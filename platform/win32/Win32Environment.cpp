#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

std::wstring Win32Environment::Variable(std::wstring_view name) {
  const std::wstring variable(name);
  std::wstring value;
  // Ask for the size first; loop in case the value grows between the calls.
  DWORD needed = GetEnvironmentVariableW(variable.c_str(), nullptr, 0);
  while (needed > value.size()) {
    value.resize(needed);
    needed = GetEnvironmentVariableW(variable.c_str(), value.data(), static_cast<DWORD>(value.size()));
  }
  value.resize(needed);
  return value;
}

}  // namespace servicelauncher
