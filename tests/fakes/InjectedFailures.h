// How every fake is told to fail: by the name of the call, with the error
// code the real call would leave, once or on every call of that name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/Errors.h"

namespace servicelauncher {

class InjectedFailures {
 public:
  // The nth call (0-based) named callName raises EOSError with errorCode.
  void FailCall(const std::string& callName, std::uint32_t errorCode, int nth = 0) {
    Failures_.insert_or_assign(callName, Failure{nth, errorCode, false});
  }
  // Every call named callName raises EOSError with errorCode.
  void FailEveryCall(const std::string& callName, std::uint32_t errorCode) {
    Failures_.insert_or_assign(callName, Failure{0, errorCode, true});
  }

  // Raises what the test asked for this call, if anything. A fake calls it
  // once for each call it is asked to make.
  void MaybeFail(const std::string& callName) {
    const auto found = Failures_.find(callName);
    if (found == Failures_.end()) {
      return;
    }
    Failure& failure = found->second;
    if (failure.Always || failure.Countdown-- == 0) {
      throw EOSError(failure.ErrorCode, L"Injected failure.");
    }
  }

 private:
  struct Failure {
    int Countdown = 0;
    std::uint32_t ErrorCode = 0;
    bool Always = false;
  };
  std::map<std::string, Failure> Failures_;
};

}  // namespace servicelauncher
