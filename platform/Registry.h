// The registry, one member per Win32 call. Registry calls return their error
// code rather than setting the thread's last error; so do these members.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/OwnedHandle.h"

namespace servicelauncher {

class IRegistry;

// An open registry key.
using RegKey = OwnedHandle<IRegistry>;

// What RegQueryValueExW reported for one value.
struct RegValue {
  std::uint32_t Error = 0;  // ERROR_SUCCESS, or the call's error code
  std::uint32_t Type = 0;   // REG_DWORD, REG_SZ, ...
  std::vector<std::uint8_t> Data;
};

class IRegistry {
 public:
  IRegistry() = default;
  IRegistry(const IRegistry&) = delete;
  IRegistry& operator=(const IRegistry&) = delete;
  virtual ~IRegistry() = default;

  // RegOpenKeyExW under HKEY_LOCAL_MACHINE; an empty key when the open failed.
  [[nodiscard]] virtual RegKey OpenLocalMachineKey(std::wstring_view subKey, std::uint32_t access) = 0;
  // RegQueryValueExW into a buffer of `capacity` bytes; a capacity of 0 asks
  // only whether the value exists and what type it has.
  [[nodiscard]] virtual RegValue QueryValue(const RegKey& key, std::wstring_view valueName, std::uint32_t capacity) = 0;

 protected:
  friend RegKey;
  // RegCloseKey; never raises.
  virtual void Close(RegKey::Raw key) noexcept = 0;
};

}  // namespace servicelauncher
