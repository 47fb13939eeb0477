// Named mutexes that answer waits from a script; records every call. A
// private namespace is there when the test offers it, and a mutex that
// another process holds (a squatter) keeps every wait for it waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/MutexApi.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

class FakeMutexApi final : public IMutexApi {
 public:
  struct Call {
    std::string Name;  // Create, Wait, Release, Close
    MutexHandle::Raw Handle = 0;
    std::wstring MutexName;       // Create
    std::uint32_t TimeoutMs = 0;  // Wait
  };

  [[nodiscard]] bool OpenAdministratorsNamespace(std::wstring_view name) override {
    NamespaceRequests.emplace_back(name);
    return NamespaceOffered;
  }
  [[nodiscard]] MutexHandle CreateNamed(std::wstring_view name) override {
    Calls.push_back({"Create", 0, std::wstring(name), 0});
    if (CreateFails) {
      throw EOSError(ERROR_ACCESS_DENIED, L"Access is denied.");
    }
    ++Open_;
    Names_[NextHandle_] = std::wstring(name);
    return {*this, NextHandle_++};
  }
  [[nodiscard]] MutexWait Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) override {
    Calls.push_back({"Wait", mutex.Get(), {}, timeoutMs});
    if (OnWait) {
      OnWait();
    }
    if (!WaitResult) {
      throw EOSError(ERROR_ACCESS_DENIED, L"Access is denied.");
    }
    return HeldElsewhere.contains(Names_[mutex.Get()]) ? MutexWait::TimedOut : *WaitResult;
  }
  void Release(const MutexHandle& mutex) noexcept override {
    Calls.push_back({"Release", mutex.Get(), {}, 0});
    if (OnRelease) {
      OnRelease();
    }
  }

  // What a wait answers; nothing: the wait fails.
  std::optional<MutexWait> WaitResult = MutexWait::Acquired;
  bool CreateFails = false;
  bool NamespaceOffered = false;
  // Mutex names another process holds for ever.
  std::set<std::wstring> HeldElsewhere;
  // Run inside Wait and Release, to see what the launcher had done by then.
  std::function<void()> OnWait;
  std::function<void()> OnRelease;

  std::vector<Call> Calls;
  std::vector<std::wstring> NamespaceRequests;

  [[nodiscard]] std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const Call& call : Calls) {
      names.push_back(call.Name);
    }
    return names;
  }
  // Handles opened and not yet closed.
  [[nodiscard]] int OpenHandles() const noexcept { return Open_; }

 protected:
  void Close(MutexHandle::Raw mutex) noexcept override {
    Calls.push_back({"Close", mutex, {}, 0});
    --Open_;
  }

 private:
  MutexHandle::Raw NextHandle_ = 1;
  std::map<MutexHandle::Raw, std::wstring> Names_;
  int Open_ = 0;
};

}  // namespace servicelauncher
