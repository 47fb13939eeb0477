/*
 * Turns Win32 error codes into EOSError exceptions that carry both the code and the system's text
 * for it.
 */
#include "platform/win32/OsError.h"

#include <memory>

#include "common/Errors.h"

namespace {

struct LocalFreeDeleter {
  void operator()(wchar_t* buffer) const noexcept { LocalFree(buffer); }
};

}  // namespace

std::wstring SystemErrorText(DWORD errorCode) {
  wchar_t* raw = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Takes over the text FormatMessageW allocated. After a failure raw is still null, and
  // unique_ptr then skips LocalFree.
  const std::unique_ptr<wchar_t, LocalFreeDeleter> buffer(raw);
  return length == 0 ? std::wstring() : std::wstring(buffer.get(), length);
}

void RaiseLastOSError() { RaiseOSError(GetLastError()); }

void RaiseOSError(DWORD errorCode) { throw EOSError(errorCode, SystemErrorText(errorCode)); }
