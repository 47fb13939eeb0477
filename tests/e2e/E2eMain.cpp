// The end-to-end suite's entry: GoogleTest's options first, then where the
// programs under test are.
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!servicelauncher::InitTestEnvironment(argc, argv)) {
    return 2;
  }
  return RUN_ALL_TESTS();
}
