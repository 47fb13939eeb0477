/*
 * Opens keys under HKEY_LOCAL_MACHINE and reads values of a limited size, handing failures back as
 * an empty key or an error code.
 */
#include "platform/win32/NativeHandle.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

RegKey Win32Registry::OpenLocalMachineKey(std::wstring_view subKey, std::uint32_t access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(subKey).c_str(), 0, access, &key) != ERROR_SUCCESS) {
    return {};
  }
  return {*this, reinterpret_cast<RegKey::Raw>(key)};
}

RegValue Win32Registry::QueryValue(const RegKey& key, std::wstring_view valueName, std::uint32_t capacity) {
  RegValue value;
  value.Data.resize(capacity);
  DWORD type = 0;
  // Goes in as the buffer's size and comes back as the value's size in bytes.
  DWORD size = capacity;
  value.Error = static_cast<std::uint32_t>(RegQueryValueExW(Native<HKEY>(key), std::wstring(valueName).c_str(), nullptr,
                                                            &type, capacity == 0 ? nullptr : value.Data.data(), &size));
  value.Type = type;
  // With capacity 4, an 8-byte value fails with ERROR_MORE_DATA and leaves Data empty. With
  // capacity 0 the null buffer makes the call succeed with size 8, and the minimum keeps Data at 0
  // bytes.
  value.Data.resize(value.Error == ERROR_SUCCESS ? std::min<std::size_t>(size, capacity) : 0);
  return value;
}

void Win32Registry::Close(RegKey::Raw key) noexcept { RegCloseKey(Native<HKEY>(key)); }

}  // namespace servicelauncher
