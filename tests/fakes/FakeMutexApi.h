// Named mutexes that answer waits from a script; records every call. A name
// can have been taken by another process first, with an owner of the test's
// choosing; a mutex this fake makes belongs to Administrators. Fails through
// InjectedFailures by call name: Create, Owner, Wait.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/MutexApi.h"
#include "tests/fakes/InjectedFailures.h"
#include "tests/fakes/OpenHandleCount.h"

namespace servicelauncher {

class FakeMutexApi final : public IMutexApi, public InjectedFailures, public OpenHandleCount {
 public:
  struct Call {
    std::string Name;  // Create, Owner, Wait, Release, Close
    MutexHandle::Raw Handle = 0;
    std::wstring MutexName;       // Create
    std::uint32_t TimeoutMs = 0;  // Wait
  };

  [[nodiscard]] MutexHandle CreateAdministratorsMutex(std::wstring_view name) override {
    Calls.push_back({"Create", 0, std::wstring(name), 0});
    MaybeFail("Create");
    CountOpened();
    Names_[NextHandle_] = std::wstring(name);
    return {*this, NextHandle_++};
  }
  [[nodiscard]] std::optional<std::wstring> OwnerSid(const MutexHandle& mutex) override {
    Calls.push_back({"Owner", mutex.Get(), {}, 0});
    MaybeFail("Owner");
    const auto taken = TakenBefore.find(Names_[mutex.Get()]);
    return taken == TakenBefore.end() ? std::optional<std::wstring>(L"S-1-5-32-544") : taken->second;
  }
  [[nodiscard]] MutexWait Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) override {
    Calls.push_back({"Wait", mutex.Get(), {}, timeoutMs});
    if (OnWait) {
      OnWait();
    }
    MaybeFail("Wait");
    return WaitResult;
  }
  void Release(const MutexHandle& mutex) noexcept override {
    Calls.push_back({"Release", mutex.Get(), {}, 0});
    if (OnRelease) {
      OnRelease();
    }
  }

  // What a wait answers.
  MutexWait WaitResult = MutexWait::Acquired;
  // Names another process made a mutex with first, and its owner's SID
  // (nothing: it has none).
  std::map<std::wstring, std::optional<std::wstring>> TakenBefore;
  // Run inside Wait and Release, to see what the launcher had done by then.
  std::function<void()> OnWait;
  std::function<void()> OnRelease;

  std::vector<Call> Calls;

  [[nodiscard]] std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    names.reserve(Calls.size());
    for (const Call& call : Calls) {
      names.push_back(call.Name);
    }
    return names;
  }

 protected:
  void Close(MutexHandle::Raw mutex) noexcept override {
    Calls.push_back({"Close", mutex, {}, 0});
    CountClosed();
  }

 private:
  MutexHandle::Raw NextHandle_ = 1;
  std::map<MutexHandle::Raw, std::wstring> Names_;
};

}  // namespace servicelauncher
