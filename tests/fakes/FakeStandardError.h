// Standard error as a string of bytes, present or not.
#pragma once

#include <string>

#include "platform/Errors.h"
#include "platform/StandardError.h"

namespace servicelauncher {

class FakeStandardError final : public IStandardError {
 public:
  [[nodiscard]] bool IsRedirected() override { return Redirected; }
  // Records the bytes whether or not there is a handle, so that a test sees
  // a write that should not have been made.
  void Write(std::string_view bytes) override {
    if (WriteFails) {
      throw EOSError(232 /* ERROR_NO_DATA */, L"The pipe is being closed.");
    }
    Written += bytes;
  }

  bool Redirected = false;
  bool WriteFails = false;
  std::string Written;
};

}  // namespace servicelauncher
