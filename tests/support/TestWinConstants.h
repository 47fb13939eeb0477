// The Windows codes only the tests use: what the fakes answer with, and the
// show commands a starter may ask for. Like platform/WinConstants.h, our own
// definitions, so that portable tests need no Windows headers; in the Windows
// trees tests/support/TestWinConstantsCheck.cpp holds each to the SDK's value.
#pragma once

#include <cstdint>

// The Windows headers make these names macros.
#ifdef SERVICE_START_PENDING
#error "Include tests/support/TestWinConstants.h from portable code only, never after the Windows headers"
#endif

// NOLINTBEGIN(cppcoreguidelines-macro-usage): the list must expand both here and beside the SDK.
#define SERVICELAUNCHER_TEST_WIN_CONSTANTS(X) \
  X(SERVICE_START_PENDING, 2)                 \
  X(SERVICE_STOP_PENDING, 3)                  \
                                              \
  X(REG_SZ, 1)                                \
  X(REG_QWORD, 11)                            \
                                              \
  X(ERROR_FILE_NOT_FOUND, 2)                  \
  X(ERROR_ACCESS_DENIED, 5)                   \
  X(ERROR_NO_DATA, 232)                       \
  X(ERROR_MORE_DATA, 234)                     \
  X(ERROR_SERVICE_ALREADY_RUNNING, 1056)      \
  X(ERROR_SERVICE_DOES_NOT_EXIST, 1060)       \
  X(ERROR_SERVICE_NOT_ACTIVE, 1062)           \
  X(ERROR_INVALID_OWNER, 1307)                \
                                              \
  X(SW_SHOWNORMAL, 1)                         \
  X(SW_MINIMIZE, 6)                           \
  X(SW_SHOWMINNOACTIVE, 7)                    \
  X(SW_SHOWDEFAULT, 10)

namespace servicelauncher {

#define SERVICELAUNCHER_DEFINE_TEST_WIN_CONSTANT(name, value) inline constexpr std::uint32_t name = (value);
SERVICELAUNCHER_TEST_WIN_CONSTANTS(SERVICELAUNCHER_DEFINE_TEST_WIN_CONSTANT)
#undef SERVICELAUNCHER_DEFINE_TEST_WIN_CONSTANT
// NOLINTEND(cppcoreguidelines-macro-usage)

}  // namespace servicelauncher
