#include <cstdint>
#include <string>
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

// The wait ends on the first step at or after its time, never a step later,
// whatever the counter's resolution and wherever it starts, and never
// before its time when a sleep comes back early.
TEST(DelayTest, EndsOnTheFirstStepAtOrAfterItsTime) {
  struct StepCase {
    std::string Name;
    std::uint64_t Frequency;
    std::uint64_t StartCount;
    std::uint64_t SleepLastsUs;  // of each 100 ms sleep
    std::uint32_t Milliseconds;
    std::size_t Steps;
  };
  const std::vector<StepCase> cases = {
      // Wine 8: a 100 ms sleep lasts 100.7 ms on its 10 MHz counter, while
      // its tick count reads only +99, so a wait on the tick count slept a
      // third time in most runs.
      {"wine", 10'000'000, 123'456'789, 100'700, 200, 2},
      {"wine, half a second", 10'000'000, 123'456'789, 100'700, 500, 5},
      // The coarsest counter allowed, read a fraction of a count after it
      // moved: the truncation at both ends cancels.
      {"millisecond counter", 1'000, 7, 100'000, 200, 2},
      {"millisecond counter, sleeps a little long", 1'000, 7, 100'400, 200, 2},
      // A 3.58 MHz counter (the ACPI timer some machines use) does not divide
      // a millisecond evenly.
      {"acpi timer", 3'579'545, 0, 100'000, 200, 2},
      // Windows ends a sleep on a timer tick of 15.6 ms: one can come back up
      // to a tick early. The wait then takes another step rather than end
      // before its time.
      {"windows, early sleeps", 10'000'000, 0, 93'750, 200, 3},
      {"windows, late sleeps", 10'000'000, 0, 109'375, 200, 2},
      // A busy machine: a sleep that lasts twice as long counts as two steps.
      {"sleep stretched by load", 10'000'000, 0, 250'000, 500, 2},
      // Unsigned differences: a counter about to wrap still measures.
      {"counter about to wrap", 10'000'000, ~std::uint64_t{0} - 1'000'000, 100'000, 200, 2},
  };
  for (const StepCase& c : cases) {
    FakeClock clock(c.Frequency, c.StartCount);
    clock.SleepLastsUs = [&](std::uint32_t ms) { return c.SleepLastsUs * ms / 100; };
    FakeUserInterface messages;
    Delay(clock, messages, c.Milliseconds);
    EXPECT_EQ(clock.Sleeps.size(), c.Steps) << c.Name;
    EXPECT_GE(clock.ElapsedUs(), std::uint64_t{c.Milliseconds} * 1000) << c.Name;
  }
}

// Time spent serving messages counts towards the wait: a long pump ends it
// sooner rather than add its own time on top.
TEST(DelayTest, CountsTheTimeSpentPumping) {
  FakeClock clock;
  FakeUserInterface messages;
  messages.OnPump = [&] { clock.Advance(150'000); };
  Delay(clock, messages, 500);
  EXPECT_EQ(clock.Sleeps.size(), 2U);
  EXPECT_EQ(clock.Elapsed(), 500U);
}

}  // namespace

}  // namespace servicelauncher
