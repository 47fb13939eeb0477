// The Windows codes that our portable logic passes to or compares against
// the platform, under their Windows names. They are our own definitions on
// every system, so that no portable file needs the Windows headers; a Win32 file
// (platform/win32/WinConstantsCheck.cpp) holds each to the SDK's value.
#pragma once

#include <cstdint>

// The Windows headers make these names macros, which would turn the definitions
// below into nonsense: Win32 code uses the SDK's own.
#ifdef SERVICE_RUNNING
#error "Include platform/WinConstants.h from portable code only, never after the Windows headers"
#endif

// Every code once, as X(name, value), so that the definitions and the check
// against the SDK expand the same list and cannot drift apart.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): the list must expand both here and beside the SDK.
#define SERVICELAUNCHER_WIN_CONSTANTS(X) \
  X(SERVICE_STOPPED, 1)                  \
  X(SERVICE_RUNNING, 4)                  \
                                         \
  X(SERVICE_CONTROL_STOP, 1)             \
                                         \
  X(SC_MANAGER_CONNECT, 0x0001)          \
  X(SC_MANAGER_ALL_ACCESS, 0xF003F)      \
  X(SERVICE_QUERY_STATUS, 0x0004)        \
  X(SERVICE_ALL_ACCESS, 0xF01FF)         \
                                         \
  X(KEY_QUERY_VALUE, 0x0001)             \
  X(KEY_ENUMERATE_SUB_KEYS, 0x0008)      \
  X(KEY_READ, 0x20019)                   \
  X(KEY_WOW64_64KEY, 0x0100)             \
                                         \
  X(REG_DWORD, 4)                        \
                                         \
  X(ERROR_SUCCESS, 0)                    \
                                         \
  X(FILE_ATTRIBUTE_DIRECTORY, 0x10)      \
  X(FILE_ATTRIBUTE_REPARSE_POINT, 0x400) \
  X(MAX_PATH, 260)                       \
                                         \
  X(SW_HIDE, 0)

namespace servicelauncher {

#define SERVICELAUNCHER_DEFINE_WIN_CONSTANT(name, value) inline constexpr std::uint32_t name = (value);
SERVICELAUNCHER_WIN_CONSTANTS(SERVICELAUNCHER_DEFINE_WIN_CONSTANT)
#undef SERVICELAUNCHER_DEFINE_WIN_CONSTANT
// NOLINTEND(cppcoreguidelines-macro-usage)

}  // namespace servicelauncher
