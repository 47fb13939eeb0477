// The benchmark's floor for a restart: what the rules fix that a "-a" restart
// of a running service must cost, and nothing more. A process that loads
// advapi32 makes the 20 service-manager calls of the launcher's primitives,
// in their order and with their access rights (the state, the stop, one
// poll, the start: each opens the manager and the service and closes both),
// with the one wait of two 100 ms steps after the poll. The
// port comes from the command line rather than the registry.
//
//   floor.exe <service name> <port>
#include <string>

#include "platform/win32/WinApi.h"

namespace {

// A service handle closed on every path, as the primitives' owners close it.
class Service {
 public:
  Service(const wchar_t* name, DWORD managerAccess, DWORD serviceAccess)
      : Manager_(OpenSCManagerW(nullptr, nullptr, managerAccess)),
        Service_(Manager_ == nullptr ? nullptr : OpenServiceW(Manager_, name, serviceAccess)) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service() {
    if (Service_ != nullptr) {
      CloseServiceHandle(Service_);
    }
    if (Manager_ != nullptr) {
      CloseServiceHandle(Manager_);
    }
  }
  [[nodiscard]] SC_HANDLE Get() const noexcept { return Service_; }

 private:
  SC_HANDLE Manager_;
  SC_HANDLE Service_;
};

DWORD State(const wchar_t* name) {
  const Service service(name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  return service.Get() != nullptr && QueryServiceStatus(service.Get(), &status) ? status.dwCurrentState : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  if (__argc != 3) {
    return 2;
  }
  const wchar_t* name = __wargv[1];
  const std::wstring port = __wargv[2];
  if (State(name) == SERVICE_RUNNING) {
    const Service service(name, SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS);
    SERVICE_STATUS status{};
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  }
  // One poll where the service has stopped by then, as the stand-in nearly
  // always has; more, as the launcher makes them, where it has not.
  for (int polls = 1;; ++polls) {
    const DWORD state = State(name);
    Sleep(100);
    Sleep(100);
    if (state == SERVICE_STOPPED || polls > 20) {
      break;
    }
  }
  const Service service(name, SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS);
  const wchar_t* arguments[] = {port.c_str()};
  return StartServiceW(service.Get(), 1, arguments) ? 0 : 1;
}
