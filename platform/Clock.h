// Time for the waits: a precise monotonic counter and the system sleep.
#pragma once

#include <cstdint>

namespace servicelauncher {

class IClock {
 public:
  IClock() = default;
  IClock(const IClock&) = delete;
  IClock& operator=(const IClock&) = delete;
  virtual ~IClock() = default;

  // QueryPerformanceCounter: counts since boot, unaffected by clock changes,
  // at the frequency below. Not the tick count: that one moves in 15.6 ms
  // steps on Windows and lags the real time under Wine, and a wait measured
  // on it sleeps a step too many.
  [[nodiscard]] virtual std::uint64_t PerformanceCount() noexcept = 0;
  // Counts a second, fixed at boot; at least 1,000, so a count is no coarser
  // than a millisecond.
  [[nodiscard]] virtual std::uint64_t PerformanceFrequency() noexcept = 0;
  virtual void Sleep(std::uint32_t milliseconds) noexcept = 0;
};

}  // namespace servicelauncher
