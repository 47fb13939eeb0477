#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

// Null when nobody gave us one; the standard handles are not ours to close.
[[nodiscard]] HANDLE StandardErrorHandle() noexcept {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

bool Win32StandardError::IsRedirected() { return StandardErrorHandle() != nullptr; }

void Win32StandardError::Write(std::string_view bytes) {
  DWORD written = 0;
  if (!WriteFile(StandardErrorHandle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    RaiseLastOSError();
  }
}

}  // namespace servicelauncher
