// A clock that only moves when slept on, so waits are instant and exact.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Clock.h"

namespace servicelauncher {

class FakeClock final : public IClock {
 public:
  explicit FakeClock(std::uint64_t startTick = 1'000'000) : Now_(startTick), Start_(startTick) {}

  [[nodiscard]] std::uint64_t TickCount64() noexcept override { return Now_; }
  void Sleep(std::uint32_t milliseconds) noexcept override {
    Sleeps.push_back(milliseconds);
    Now_ += milliseconds;
  }

  // Milliseconds slept since the clock was made.
  [[nodiscard]] std::uint64_t Elapsed() const noexcept { return Now_ - Start_; }

  std::vector<std::uint32_t> Sleeps;

 private:
  std::uint64_t Now_;
  std::uint64_t Start_;
};

}  // namespace servicelauncher
