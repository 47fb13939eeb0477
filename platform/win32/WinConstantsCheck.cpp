// Our own definitions of the Windows codes (platform/WinConstants.h), held to
// the SDK's: a code that differs fails the build here. Our header comes
// first, before <windows.h> makes the same names macros; after it, each name
// in the list expands to the SDK's value while #name keeps its spelling.
#include "platform/WinConstants.h"
#include "platform/win32/WinApi.h"

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): the list expands only into macros, which keep #name.
#define SERVICELAUNCHER_CHECK_WIN_CONSTANT(name, value) \
  static_assert(static_cast<std::uint32_t>(name) == (value), #name " differs from the Windows SDK's");
SERVICELAUNCHER_WIN_CONSTANTS(SERVICELAUNCHER_CHECK_WIN_CONSTANT)
#undef SERVICELAUNCHER_CHECK_WIN_CONSTANT
