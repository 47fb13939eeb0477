/*
 * Forwards the clock interface to the system's millisecond counter and thread sleep.
 */
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

std::uint64_t Win32Clock::TickCount64() noexcept { return GetTickCount64(); }

// Without the :: this would call itself.
void Win32Clock::Sleep(std::uint32_t milliseconds) noexcept { ::Sleep(milliseconds); }

}  // namespace servicelauncher
