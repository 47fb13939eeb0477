#include "platform/win32/SystemDll.h"

#include <string>

#include "platform/win32/OnDemandDlls.h"
#include "platform/win32/RaiseLastOSError.h"

namespace servicelauncher {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

namespace {

[[nodiscard]] const wchar_t* Wide(const char16_t* text) noexcept { return reinterpret_cast<const wchar_t*>(text); }

// Windows 7 and Vista without their loader update refuse the system-folder
// flag as an invalid parameter: there the DLL is named by its full path in
// the system folder, and its own dependencies are searched from there first.
[[nodiscard]] HMODULE LoadFromSystemFolder(const wchar_t* name) {
  if (const HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return module;
  }
  if (GetLastError() != ERROR_INVALID_PARAMETER) {
    RaiseLastOSError();
  }
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0) {
    RaiseLastOSError();
  }
  const std::size_t nameLength = std::char_traits<wchar_t>::length(name);
  if (std::size_t{length} + 1 + nameLength >= MAX_PATH) {
    RaiseOSError(ERROR_FILENAME_EXCED_RANGE);
  }
  path[length] = L'\\';
  std::char_traits<wchar_t>::copy(path + length + 1, name, nameLength + 1);
  const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    RaiseLastOSError();
  }
  return module;
}

// Constant-initialised, so that nothing runs before the first use; reached
// through User32() and Gdi32() alone.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): each loads once and is held until the process ends.
constinit SystemDll User32Dll(User32DllName);
constinit SystemDll Gdi32Dll(Gdi32DllName);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

HMODULE SystemDll::Module() {
  if (!Module_) {
    Module_.reset(LoadFromSystemFolder(Wide(Name_)));
  }
  return Module_.get();
}

FARPROC SystemDll::Find(const char* function) {
  const FARPROC found = GetProcAddress(Module(), function);
  if (found == nullptr) {
    RaiseLastOSError();
  }
  return found;
}

SystemDll& User32() { return User32Dll; }

SystemDll& Gdi32() { return Gdi32Dll; }

}  // namespace servicelauncher
