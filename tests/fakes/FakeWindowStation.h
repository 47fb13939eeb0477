// A window station that is visible or not, as the test says.
#pragma once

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

  bool Visible = true;
  bool QueryFails = false;
  int Queries = 0;
};

}  // namespace servicelauncher
