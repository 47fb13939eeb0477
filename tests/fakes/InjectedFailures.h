// How every fake is told to fail: by the name of the call, with the error
// code the real call would leave, on given calls or on every call of that name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/Errors.h"

namespace servicelauncher {

class InjectedFailures {
 public:
  // The nth call (0-based, counted from the first FailCall of that name)
  // named callName fails with errorCode; each nth given fails one more call.
  void FailCall(const std::string& callName, std::uint32_t errorCode, int nth = 0) {
    Failures_[callName].Nth.insert_or_assign(nth, errorCode);
  }
  // Every call named callName fails with errorCode.
  void FailEveryCall(const std::string& callName, std::uint32_t errorCode) { Failures_[callName].Every = errorCode; }

  // Raises EOSError if the test asked this call to fail. A fake calls it once
  // for each call it is asked to make.
  void MaybeFail(const std::string& callName) {
    if (const auto errorCode = InjectedError(callName)) {
      throw EOSError(*errorCode, L"Injected failure.");
    }
  }
  // As MaybeFail, for a call that reports failure through its result: the
  // error code the test asked this call to fail with, if any.
  [[nodiscard]] std::optional<std::uint32_t> InjectedError(const std::string& callName) {
    const auto found = Failures_.find(callName);
    if (found == Failures_.end()) {
      return std::nullopt;
    }
    Failures& failures = found->second;
    const int call = failures.Calls++;
    if (failures.Every) {
      return failures.Every;
    }
    if (const auto nth = failures.Nth.find(call); nth != failures.Nth.end()) {
      return nth->second;
    }
    return std::nullopt;
  }

 private:
  struct Failures {
    int Calls = 0;
    std::map<int, std::uint32_t> Nth;
    std::optional<std::uint32_t> Every;
  };
  std::map<std::string, Failures> Failures_;
};

}  // namespace servicelauncher
