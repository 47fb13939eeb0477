#include <vector>

#include <gtest/gtest.h>

#include "common/Delay.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeUserInterface.h"

namespace servicelauncher {

namespace {

TEST(DelayTest, PumpsMessagesBetween100MsSleepsUntilAtLeastTheTimeHasPassed) {
  struct DelayCase {
    std::uint32_t Milliseconds;
    std::uint64_t Slept;
  };
  for (const auto& [milliseconds, slept] :
       {DelayCase{0, 0}, DelayCase{1, 100}, DelayCase{200, 200}, DelayCase{250, 300}, DelayCase{500, 500}}) {
    FakeClock clock;
    FakeUserInterface messages;
    Delay(clock, messages, milliseconds);
    EXPECT_EQ(clock.Elapsed(), slept) << milliseconds;
    EXPECT_EQ(messages.MessagePumps, static_cast<int>(slept / 100)) << milliseconds;
  }
}

// Messages already waiting are served before the first sleep rather than a
// whole step later, and the wait ends on a sleep.
TEST(DelayTest, PumpsBeforeEachSleep) {
  FakeClock clock;
  FakeUserInterface messages;
  std::vector<std::uint64_t> pumpedAt;
  messages.OnPump = [&] { pumpedAt.push_back(clock.Elapsed()); };
  Delay(clock, messages, 250);
  EXPECT_EQ(pumpedAt, (std::vector<std::uint64_t>{0, 100, 200}));
  EXPECT_EQ(clock.Elapsed(), 300U);
}

// The wait reads only the 64-bit tick count: no wall-clock change can reach
// it, and it keeps counting where a 32-bit tick count would wrap.
TEST(DelayTest, MeasuresOnTheMonotonicTickCountAcrossThe32BitWrap) {
  FakeClock clock(0xFFFFFFFFULL - 50);
  FakeUserInterface messages;
  Delay(clock, messages, 200);
  EXPECT_EQ(clock.Elapsed(), 200U);
}

}  // namespace

}  // namespace servicelauncher
