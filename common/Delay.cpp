#include "common/Delay.h"

#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace servicelauncher {

namespace {
constexpr std::uint32_t SleepStepMs = 100;
}

void Delay(IClock& clock, IUserInterface& messages, std::uint32_t Milliseconds) {
  // Compared in counts times 1,000 against milliseconds times the frequency,
  // so nothing is rounded: the wait has passed exactly when the counter says
  // so. Neither side can overflow within a wait of 2^32 ms below 4 GHz.
  const std::uint64_t frequency = clock.PerformanceFrequency();
  const std::uint64_t needed = std::uint64_t{Milliseconds} * frequency;
  const std::uint64_t start = clock.PerformanceCount();
  while ((clock.PerformanceCount() - start) * 1000 < needed) {
    messages.ProcessMessages();
    clock.Sleep(SleepStepMs);
  }
}

}  // namespace servicelauncher
