// A GoogleTest program for the check of the test runner
// (tests/runner/run-test-check.sh): each case ends one way, and the check
// picks them with --gtest_filter, so that the runner is proven against the
// reports GoogleTest itself writes.
#include <gtest/gtest.h>

namespace {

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
