// A window station that is visible or not, in the session the test says.
#pragma once

#include <cstdint>

#include "platform/Errors.h"
#include "platform/WinConstants.h"
#include "platform/WindowStation.h"

namespace servicelauncher {

class FakeWindowStation final : public IWindowStation {
 public:
  [[nodiscard]] bool IsVisible() override {
    ++Queries;
    if (QueryFails) {
      throw EOSError(ERROR_ACCESS_DENIED, L"Access is denied.");
    }
    return Visible;
  }

  [[nodiscard]] std::uint32_t SessionId() override {
    ++SessionQueries;
    if (SessionQueryFails) {
      throw EOSError(ERROR_ACCESS_DENIED, L"Access is denied.");
    }
    return Session;
  }

  bool Visible = true;
  std::uint32_t Session = 1;
  bool SessionQueryFails = false;
  int SessionQueries = 0;
  bool QueryFails = false;
  int Queries = 0;
};

}  // namespace servicelauncher
