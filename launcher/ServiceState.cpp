/*
 * Reads one service's state through handles that live only for the call, turning an EOSError from
 * either open or the query into 0.
 */
#include "launcher/ServiceState.h"

#include "platform/Errors.h"
#include "platform/ServiceApi.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

std::uint32_t GetServiceState(IServiceApi& services, std::wstring_view machineName, std::wstring_view serviceName) {
  try {
    const ScHandle manager = services.OpenManager(machineName, SC_MANAGER_CONNECT);
    const ScHandle service = services.OpenServiceByName(manager, serviceName, SERVICE_QUERY_STATUS);
    // Windows numbers its states from 1 (SERVICE_STOPPED), so the 0 returned on failure cannot be
    // mistaken for one.
    return services.QueryCurrentState(service);
  } catch (const EOSError&) {
    // The callers treat "not available" as one more state.
    return 0;
  }
}

}  // namespace servicelauncher
