// The tests' own definitions of Windows codes (tests/support/TestWinConstants.h),
// held to the SDK's as platform/win32/WinConstantsCheck.cpp holds the
// product's: a code that differs fails the build here.
#include "tests/support/TestWinConstants.h"
// After our header: from here on each name expands to the SDK's value, while
// #name keeps its spelling.
#include "platform/win32/WinApi.h"

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): the list expands only into macros, which keep #name.
#define SERVICELAUNCHER_CHECK_TEST_WIN_CONSTANT(name, value) \
  static_assert(static_cast<std::uint32_t>(name) == (value), #name " differs from the Windows SDK's");
SERVICELAUNCHER_TEST_WIN_CONSTANTS(SERVICELAUNCHER_CHECK_TEST_WIN_CONSTANT)
#undef SERVICELAUNCHER_CHECK_TEST_WIN_CONSTANT
