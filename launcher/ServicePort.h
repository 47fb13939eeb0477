// The port the service is configured to listen on.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Errors.h"

namespace servicelauncher {

class IRegistry;

// The configured port could not be read from the registry.
class ERegistryException final : public Exception {
 public:
  using Exception::Exception;
};

// "ServicePort" under HKEY_LOCAL_MACHINE\Software\Norvane\Glyphtag.NET in the
// 64-bit view, or FallbackServicePort when the key or the value is missing.
// Raises ERegistryException when the value is larger than 4 bytes or is not
// a REG_DWORD.
[[nodiscard]] std::int32_t ReadServicePort(IRegistry& registry);

}  // namespace servicelauncher
