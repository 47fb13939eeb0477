// A wait that keeps the thread's message queue serviced.
#pragma once

#include <cstdint>

namespace servicelauncher {

class IClock;
class IUserInterface;

// Waits at least Milliseconds, pumping pending messages between 100 ms sleeps.
// The time is measured on the monotonic tick count: a wall-clock change during
// the wait (a time sync, the end of daylight saving) must not stretch it.
void Delay(IClock& clock, IUserInterface& messages, std::uint32_t Milliseconds);

}  // namespace servicelauncher
