/*
 * Sets up and removes the product's registry key in the view the caller picks; numbers and text
 * become raw little-endian bytes first, so one function does all the writing, and a failed call
 * throws.
 */
#include "tests/e2e/ProductRegistry.h"

#include <stdexcept>
#include <string>

#include "tests/support/MachineGuard.h"
#include "tests/support/Product.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

// Registry functions return their error code rather than setting GetLastError, so the status
// itself is tested and reported.
void Check(LSTATUS status, const char* what) {
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(status));
  }
}

}  // namespace

void WriteProductValue(RegistryView view, std::wstring_view name, DWORD type, const std::vector<std::uint8_t>& data) {
  UniqueHKey key;
  Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | static_cast<REGSAM>(view), nullptr, key.put(), nullptr),
        "RegCreateKeyExW");
  // Marked before the value is written, so that a failed write still leaves the key recognisable
  // as the tests' own.
  Check(MarkAsWrittenByTests(key.get()), "RegSetValueExW");
  Check(RegSetValueExW(key.get(), std::wstring(name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
        "RegSetValueExW");
}

void WriteProductDword(RegistryView view, std::wstring_view name, DWORD value) {
  std::vector<std::uint8_t> data(sizeof(value));
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Lowest byte first: 8081 (0x1F91) becomes 91 1F 00 00.
    data[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  WriteProductValue(view, name, REG_DWORD, data);
}

void DeleteProductKey(RegistryView view) {
  const LSTATUS status = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath, static_cast<REGSAM>(view), 0);
  // A missing key counts as deleted; one that still has subkeys is refused by the system and
  // throws.
  if (status != ERROR_FILE_NOT_FOUND) {
    Check(status, "RegDeleteKeyExW");
  }
}

std::vector<std::uint8_t> RegSzBytes(std::wstring_view text) {
  std::vector<std::uint8_t> data;
  // The added null is encoded too: "8081" gives ten bytes, an empty text two.
  for (const wchar_t ch : std::wstring(text) + L'\0') {
    data.push_back(static_cast<std::uint8_t>(ch & 0xFF));
    data.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  return data;
}

}  // namespace servicelauncher
