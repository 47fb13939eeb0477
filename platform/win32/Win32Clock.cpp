#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

// Neither call fails on XP or later.
std::uint64_t Win32Clock::PerformanceCount() noexcept {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return static_cast<std::uint64_t>(count.QuadPart);
}

std::uint64_t Win32Clock::PerformanceFrequency() noexcept {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

// Without the :: this would call itself.
void Win32Clock::Sleep(std::uint32_t milliseconds) noexcept { ::Sleep(milliseconds); }

}  // namespace servicelauncher
