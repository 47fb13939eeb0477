/*
 * Throws EOSError with a code and the system's text for it, whether the code comes from the
 * thread's last error or from the caller.
 */
#include "platform/win32/RaiseLastOSError.h"

#include <string>

#include "platform/Errors.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

// The system's description of an error code, as FormatMessageW gives it.
[[nodiscard]] std::wstring SystemErrorText(DWORD errorCode) {
  UniqueLocalString buffer;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  // A length of 0 means no text was found: the exception then carries the code with an empty text.
  return length == 0 ? std::wstring() : std::wstring(buffer.get(), length);
}

}  // namespace

// The last error is read before FormatMessageW runs, which could overwrite it.
void RaiseLastOSError() { RaiseOSError(GetLastError()); }

void RaiseOSError(std::uint32_t errorCode) { throw EOSError(errorCode, SystemErrorText(errorCode)); }

}  // namespace servicelauncher
