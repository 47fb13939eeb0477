// Standard error as a string of bytes, present or not. Its Write can be told
// to fail.
#pragma once

#include <string>

#include "platform/StandardError.h"
#include "tests/fakes/InjectedFailures.h"

namespace servicelauncher {

class FakeStandardError final : public IStandardError, public InjectedFailures {
 public:
  [[nodiscard]] bool IsRedirected() override { return Redirected; }
  // Records the bytes whether or not there is a handle, so that a test sees
  // a write that should not have been made.
  void Write(std::string_view bytes) override {
    MaybeFail("Write");
    Written += bytes;
  }

  bool Redirected = false;
  std::string Written;
};

}  // namespace servicelauncher
