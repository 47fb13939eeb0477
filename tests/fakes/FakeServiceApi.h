// A service control manager with one simulated service whose state moves on
// the fake clock. Records every call and can be told to fail a given call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ProductFacts.h"
#include "platform/Errors.h"
#include "platform/ServiceApi.h"
#include "platform/WinConstants.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/InjectedFailures.h"
#include "tests/fakes/OpenHandleCount.h"
#include "tests/support/TestWinConstants.h"

namespace servicelauncher {

class FakeServiceApi final : public IServiceApi, public InjectedFailures, public OpenHandleCount {
 public:
  // How the simulated service reacts, in milliseconds on the fake clock.
  struct Behaviour {
    bool Installed = true;
    std::uint32_t State = SERVICE_RUNNING;
    std::optional<std::uint64_t> StopTakes = 0;  // nothing: ignores the stop control
    std::uint64_t StartTakes = 0;                // start pending for this long
    std::optional<std::uint64_t> ExitsAfter{};   // stops by itself this long after running
  };

  // A call as the service manager saw it.
  struct Call {
    std::string Name;  // OpenManager, OpenService, Query, Control, Start, Close
    std::uint64_t Handle = 0;
    std::uint32_t Access = 0;   // the rights an open asked for
    std::uint32_t Control = 0;  // the control code sent
    std::vector<std::wstring> Arguments{};
    std::uint64_t At = 0;  // fake clock, ms since it was made
  };

  FakeServiceApi(FakeClock& clock, Behaviour behaviour) : Clock_(clock), Service_(behaviour) {}

  [[nodiscard]] ScHandle OpenManager(std::wstring_view machineName, std::uint32_t access) override {
    Call& call = Record("OpenManager", 0);
    call.Access = access;
    call.Arguments = {std::wstring(machineName)};
    MaybeFail("OpenManager");
    return Opened();
  }
  [[nodiscard]] ScHandle OpenServiceByName(const ScHandle& manager, std::wstring_view serviceName,
                                           std::uint32_t access) override {
    Call& call = Record("OpenService", manager.Get());
    call.Access = access;
    call.Arguments = {std::wstring(serviceName)};
    MaybeFail("OpenService");
    if (!Service_.Installed || serviceName != ServiceName) {
      throw EOSError(ERROR_SERVICE_DOES_NOT_EXIST, L"The specified service does not exist as an installed service.");
    }
    return Opened();
  }
  [[nodiscard]] std::uint32_t QueryCurrentState(const ScHandle& service) override {
    Record("Query", service.Get());
    MaybeFail("Query");
    return CurrentState();
  }
  void SendControl(const ScHandle& service, std::uint32_t control) override {
    Record("Control", service.Get()).Control = control;
    MaybeFail("Control");
    if (CurrentState() != SERVICE_RUNNING) {
      throw EOSError(ERROR_SERVICE_NOT_ACTIVE, L"The service has not been started.");
    }
    if (Service_.StopTakes) {
      Change(SERVICE_STOP_PENDING, 0);
      Change(SERVICE_STOPPED, *Service_.StopTakes);
    }
  }
  void StartWithArguments(const ScHandle& service, std::span<const std::wstring> arguments) override {
    Record("Start", service.Get()).Arguments.assign(arguments.begin(), arguments.end());
    MaybeFail("Start");
    if (CurrentState() != SERVICE_STOPPED) {
      throw EOSError(ERROR_SERVICE_ALREADY_RUNNING, L"An instance of the service is already running.");
    }
    Change(SERVICE_START_PENDING, 0);
    Change(SERVICE_RUNNING, Service_.StartTakes);
    if (Service_.ExitsAfter) {
      Change(SERVICE_STOPPED, Service_.StartTakes + *Service_.ExitsAfter);
    }
  }

  // Every call, in order.
  std::vector<Call> Calls;
  // Runs as each call is recorded, e.g. to see what else has happened by then.
  std::function<void()> OnCall;

  // The calls named callName.
  [[nodiscard]] std::vector<Call> CallsNamed(std::string_view callName) const {
    std::vector<Call> named;
    for (const Call& call : Calls) {
      if (call.Name == callName) {
        named.push_back(call);
      }
    }
    return named;
  }

 protected:
  void Close(ScHandle::Raw handle) noexcept override {
    Record("Close", handle);
    CountClosed();
  }

 private:
  Call& Record(std::string name, std::uint64_t handle) {
    Calls.push_back({.Name = std::move(name), .Handle = handle, .At = Clock_.Elapsed()});
    if (OnCall) {
      OnCall();
    }
    return Calls.back();
  }
  ScHandle Opened() {
    CountOpened();
    return {*this, NextHandle_++};
  }
  // Schedules the service to be in state from `after` ms on.
  void Change(std::uint32_t state, std::uint64_t after) { Pending_.insert_or_assign(Clock_.Elapsed() + after, state); }
  [[nodiscard]] std::uint32_t CurrentState() {
    while (!Pending_.empty() && Pending_.begin()->first <= Clock_.Elapsed()) {
      Service_.State = Pending_.begin()->second;
      Pending_.erase(Pending_.begin());
    }
    return Service_.State;
  }

  FakeClock& Clock_;
  Behaviour Service_;
  std::map<std::uint64_t, std::uint32_t> Pending_;
  ScHandle::Raw NextHandle_ = 1;
};

}  // namespace servicelauncher
