// The product's registry key, HKEY_LOCAL_MACHINE\Software\Norvane\Glyphtag.NET,
// written by the tests in either registry view. A 32-bit program sees two
// different keys under that name on 64-bit Windows (and Wine).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

enum class RegistryView : REGSAM {
  Native = KEY_WOW64_64KEY,     // what 64-bit programs see
  Redirected = KEY_WOW64_32KEY  // what 32-bit programs see by default (WOW6432Node)
};

// Writes one value, creating the key when it is missing, and marks the key as
// the tests' own (tests/support/MachineGuard.h).
void WriteProductValue(RegistryView view, std::wstring_view name, DWORD type, const std::vector<std::uint8_t>& data);
void WriteProductDword(RegistryView view, std::wstring_view name, DWORD value);
// Deletes the key with its values; nothing happens when it is not there.
void DeleteProductKey(RegistryView view);

// The bytes of a REG_SZ value, with its terminating null.
[[nodiscard]] std::vector<std::uint8_t> RegSzBytes(std::wstring_view text);

}  // namespace servicelauncher
