// The end-to-end suite's entry: GoogleTest's options first, then where the
// programs under test are; nothing runs on a machine the suite must not change.
#include <gtest/gtest.h>

#include "tests/support/MachineGuard.h"
#include "tests/support/TestEnvironment.h"

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!servicelauncher::InitTestEnvironment(argc, argv)) {
    return 2;
  }
  if (!GTEST_FLAG_GET(list_tests) && !servicelauncher::MayChangeThisMachine(servicelauncher::StandInExe())) {
    return 2;
  }
  return RUN_ALL_TESTS();
}
