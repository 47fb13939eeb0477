// Time for the waits: a monotonic tick count and the system sleep.
#pragma once

#include <cstdint>

namespace servicelauncher {

class IClock {
 public:
  IClock() = default;
  IClock(const IClock&) = delete;
  IClock& operator=(const IClock&) = delete;
  virtual ~IClock() = default;

  // GetTickCount64: milliseconds since boot, unaffected by clock changes.
  [[nodiscard]] virtual std::uint64_t TickCount64() noexcept = 0;
  virtual void Sleep(std::uint32_t milliseconds) noexcept = 0;
};

}  // namespace servicelauncher
