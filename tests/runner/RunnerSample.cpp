// A GoogleTest program for the check of the test runner
// (tests/runner/run-test-check.sh): each case ends one way, and the check
// picks them with --gtest_filter, so that the runner is proven against the
// reports GoogleTest itself writes.
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Skips the whole run where RUNNER_SAMPLE_ENVIRONMENT_SKIPS is set, as an
// environment that needs elevation or a display might: GoogleTest then
// starts no case and still lists every one as run.
class SkippingEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("RUNNER_SAMPLE_ENVIRONMENT_SKIPS") != nullptr) {
      GTEST_SKIP() << "the global environment skipped on purpose";
    }
  }
};

[[maybe_unused]] const testing::Environment* const Skipping =
    testing::AddGlobalTestEnvironment(new SkippingEnvironment);

TEST(Ends, Passed) { SUCCEED(); }

TEST(Ends, Skipped) { GTEST_SKIP() << "skipped on purpose"; }

TEST(Ends, Failed) { ADD_FAILURE() << "failed on purpose"; }

TEST(Ends, DISABLED_NotRun) {}

// Defined and never instantiated: GoogleTest adds a failing case for it.
class Uninstantiated : public testing::TestWithParam<int> {};

TEST_P(Uninstantiated, Case) { SUCCEED(); }

// Its case passes and the suite fails after it, which GoogleTest's report
// does not show: only the exit status (1) does.
class TearDownFails : public testing::Test {
 protected:
  static void TearDownTestSuite() { ADD_FAILURE() << "the suite's tear-down failed on purpose"; }
};

TEST_F(TearDownFails, Passed) { SUCCEED(); }

}  // namespace
