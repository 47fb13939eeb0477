// How many handles a fake has handed out and not had back, counted alike in
// every fake: whatever path the code under test takes, it closes what it opened.
#pragma once

namespace servicelauncher {

class OpenHandleCount {
 public:
  // Handles handed out and not yet closed.
  [[nodiscard]] int OpenHandles() const noexcept { return Open_; }

 protected:
  void CountOpened() noexcept { ++Open_; }
  void CountClosed() noexcept { --Open_; }

 private:
  int Open_ = 0;
};

}  // namespace servicelauncher
