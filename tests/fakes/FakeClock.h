// A clock that only moves when slept on, so waits are instant and exact. It
// keeps the real time in microseconds and reads it through a counter of the
// frequency it is given, so a test can make the counter coarse, start it
// anywhere, and make a sleep last longer or shorter than asked, as real
// systems do.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Clock.h"

namespace servicelauncher {

class FakeClock final : public IClock {
 public:
  // By default a microsecond counter, and every sleep lasts what it was asked.
  explicit FakeClock(std::uint64_t frequency = 1'000'000, std::uint64_t startCount = 1'000'000)
      : Frequency_(frequency), StartCount_(startCount) {}

  [[nodiscard]] std::uint64_t PerformanceCount() noexcept override {
    return StartCount_ + NowUs_ * Frequency_ / 1'000'000;
  }
  [[nodiscard]] std::uint64_t PerformanceFrequency() noexcept override { return Frequency_; }
  void Sleep(std::uint32_t milliseconds) noexcept override {
    Sleeps.push_back(milliseconds);
    NowUs_ += SleepLastsUs ? SleepLastsUs(milliseconds) : std::uint64_t{milliseconds} * 1000;
  }

  // Time passing while the code under test works rather than sleeps.
  void Advance(std::uint64_t microseconds) noexcept { NowUs_ += microseconds; }

  // Whole milliseconds of real time since the clock was made.
  [[nodiscard]] std::uint64_t Elapsed() const noexcept { return NowUs_ / 1000; }
  [[nodiscard]] std::uint64_t ElapsedUs() const noexcept { return NowUs_; }

  std::vector<std::uint32_t> Sleeps;
  // How long a sleep of the given milliseconds really lasts, in microseconds.
  std::function<std::uint64_t(std::uint32_t)> SleepLastsUs;

 private:
  std::uint64_t Frequency_;
  std::uint64_t StartCount_;
  std::uint64_t NowUs_ = 0;
};

}  // namespace servicelauncher
