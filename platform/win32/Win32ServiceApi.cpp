/*
 * Drives services through the service control manager. OpenManager's handle is needed to open a
 * service by name, and that service handle is what the query, control and start calls take. A
 * failed call raises EOSError from the last error, except in Close. The access asked for on
 * opening must cover the calls made later.
 */
#include <vector>

#include "platform/win32/NativeHandle.h"
#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

ScHandle Win32ServiceApi::OpenManager(std::wstring_view machineName, std::uint32_t access) {
  // An empty name is passed as null, which means this computer.
  const std::wstring machine(machineName);
  // The default (active) services database.
  const SC_HANDLE manager = OpenSCManagerW(machine.empty() ? nullptr : machine.c_str(), nullptr, access);
  if (manager == nullptr) {
    RaiseLastOSError();
  }
  return {*this, reinterpret_cast<ScHandle::Raw>(manager)};
}

ScHandle Win32ServiceApi::OpenServiceByName(const ScHandle& manager, std::wstring_view serviceName,
                                            std::uint32_t access) {
  // A named local: a temporary's destructor would run between the call and
  // GetLastError, and freeing memory may change the last error.
  const std::wstring name(serviceName);
  const SC_HANDLE service = OpenServiceW(Native<SC_HANDLE>(manager), name.c_str(), access);
  if (service == nullptr) {
    RaiseLastOSError();
  }
  return {*this, reinterpret_cast<ScHandle::Raw>(service)};
}

std::uint32_t Win32ServiceApi::QueryCurrentState(const ScHandle& service) {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(Native<SC_HANDLE>(service), &status)) {
    RaiseLastOSError();
  }
  // A snapshot: after a start or a stop the service may still be in a pending state.
  return status.dwCurrentState;
}

void Win32ServiceApi::SendControl(const ScHandle& service, std::uint32_t control) {
  // ControlService insists on somewhere to store a status, which is dropped here. Its return does
  // not mean that a stop has finished; QueryCurrentState shows when it has.
  SERVICE_STATUS status{};
  if (!ControlService(Native<SC_HANDLE>(service), control, &status)) {
    RaiseLastOSError();
  }
}

void Win32ServiceApi::StartWithArguments(const ScHandle& service, std::span<const std::wstring> arguments) {
  // Holds pointers only: the strings stay the caller's and must live until StartServiceW returns.
  std::vector<const wchar_t*> vector;
  vector.reserve(arguments.size());
  for (const std::wstring& argument : arguments) {
    vector.push_back(argument.c_str());
  }
  // The system puts the service's name first, so arguments[0] reaches the service's main function
  // as argv[1]. Without arguments the call gets 0 and null.
  if (!StartServiceW(Native<SC_HANDLE>(service), static_cast<DWORD>(vector.size()),
                     vector.empty() ? nullptr : vector.data())) {
    RaiseLastOSError();
  }
}

void Win32ServiceApi::Close(ScHandle::Raw handle) noexcept { CloseServiceHandle(Native<SC_HANDLE>(handle)); }

}  // namespace servicelauncher
