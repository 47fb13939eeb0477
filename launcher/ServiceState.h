// Reading the state of one service through the service control manager.
#pragma once

#include <cstdint>
#include <string_view>

namespace servicelauncher {

class IServiceApi;

// The service's current state (SERVICE_STOPPED, SERVICE_RUNNING, ...), or 0
// when it cannot be read: the manager or the service did not open (which
// includes a service that is not installed) or the query failed. Asks only
// for connect and query rights, so it works without elevation too.
[[nodiscard]] std::uint32_t GetServiceState(IServiceApi& services, std::wstring_view machineName,
                                            std::wstring_view serviceName);

}  // namespace servicelauncher
