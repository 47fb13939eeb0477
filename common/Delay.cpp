/*
 * Alternates message pumping with short sleeps until enough ticks have passed.
 */
#include "common/Delay.h"

#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace servicelauncher {

namespace {
constexpr std::uint32_t SleepStepMs = 100;
}

void Delay(IClock& clock, IUserInterface& messages, std::uint32_t Milliseconds) {
  const std::uint64_t start = clock.TickCount64();
  // Tested before each round: zero returns at once, and the last sleep may overrun.
  while (clock.TickCount64() - start < Milliseconds) {
    messages.ProcessMessages();
    clock.Sleep(SleepStepMs);
  }
}

}  // namespace servicelauncher
