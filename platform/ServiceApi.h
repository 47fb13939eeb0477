// The service control manager, one member per Win32 call. Members that can
// fail raise EOSError with the error code the failing call left.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/OwnedHandle.h"

namespace servicelauncher {

class IServiceApi;

// A manager or service handle.
using ScHandle = OwnedHandle<IServiceApi>;

class IServiceApi {
 public:
  IServiceApi() = default;
  IServiceApi(const IServiceApi&) = delete;
  IServiceApi& operator=(const IServiceApi&) = delete;
  virtual ~IServiceApi() = default;

  // OpenSCManagerW on the default database; an empty name is the local machine.
  [[nodiscard]] virtual ScHandle OpenManager(std::wstring_view machineName, std::uint32_t access) = 0;
  // OpenServiceW.
  [[nodiscard]] virtual ScHandle OpenServiceByName(const ScHandle& manager, std::wstring_view serviceName,
                                                   std::uint32_t access) = 0;
  // QueryServiceStatus; the current-state field.
  [[nodiscard]] virtual std::uint32_t QueryCurrentState(const ScHandle& service) = 0;
  // ControlService; the status record it fills in is not needed.
  virtual void SendControl(const ScHandle& service, std::uint32_t control) = 0;
  // StartServiceW with exactly these arguments (none is a count of 0).
  virtual void StartWithArguments(const ScHandle& service, std::span<const std::wstring> arguments) = 0;

 protected:
  friend ScHandle;
  // CloseServiceHandle; never raises.
  virtual void Close(ScHandle::Raw handle) noexcept = 0;
};

}  // namespace servicelauncher
