#include "launcher/ServicePort.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/ProductFacts.h"
#include "platform/Registry.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

namespace {

// The launcher only reads the key, so it asks for read rights alone, and for
// narrower ones when those are refused.
constexpr std::array<std::uint32_t, 3> ReadAccesses = {KEY_READ, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                                                       KEY_QUERY_VALUE};

[[nodiscard]] RegKey OpenProductKey(IRegistry& registry) {
  for (const std::uint32_t access : ReadAccesses) {
    // The 64-bit view, so that this 32-bit program sees what 64-bit programs see.
    if (RegKey key = registry.OpenLocalMachineKey(ProductKey, access | KEY_WOW64_64KEY)) {
      return key;
    }
  }
  return {};
}

[[nodiscard]] std::wstring ValueError(std::wstring_view format) {
  // Built by appending: a text put in front of a string costs the exe a
  // library object (docs/decisions/0012-the-standard-library-as-it-ships.md).
  std::wstring message(format);
  message.append(L" '").append(ServicePortValue).append(L"'");
  return message;
}

}  // namespace

std::int32_t ReadServicePort(IRegistry& registry) {
  const RegKey key = OpenProductKey(registry);
  if (!key || registry.QueryValue(key, ServicePortValue, 0).Error != ERROR_SUCCESS) {
    return FallbackServicePort;
  }
  const RegValue value = registry.QueryValue(key, ServicePortValue, sizeof(std::int32_t));
  if (value.Error != ERROR_SUCCESS) {
    throw ERegistryException(ValueError(L"Failed to get data for"));
  }
  if (value.Type != REG_DWORD) {
    throw ERegistryException(ValueError(L"Invalid data type for"));
  }
  // REG_DWORD is little-endian; one stored with fewer than 4 bytes reads
  // its missing high bytes as zero.
  std::uint32_t raw = 0;
  for (std::size_t i = 0; i < std::min(value.Data.size(), sizeof(raw)); ++i) {
    raw |= std::uint32_t{value.Data[i]} << (8 * i);
  }
  return static_cast<std::int32_t>(raw);
}

}  // namespace servicelauncher
