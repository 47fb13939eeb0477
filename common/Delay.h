// A wait that keeps the thread's message queue serviced.
#pragma once

#include <cstdint>

namespace servicelauncher {

class IClock;
class IUserInterface;

// Waits at least Milliseconds, pumping pending messages between 100 ms
// sleeps, and ends on the first sleep after which that time has passed. The
// time is measured on the precise monotonic counter: a wall-clock change
// during the wait (a time sync, the end of daylight saving) must not stretch
// it, nor a coarse or lagging clock add a step. Time spent pumping counts.
void Delay(IClock& clock, IUserInterface& messages, std::uint32_t Milliseconds);

}  // namespace servicelauncher
