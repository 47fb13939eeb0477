// Turning a failed Win32 call into EOSError.
#pragma once

#include <cstdint>

namespace servicelauncher {

// Raises EOSError with the calling thread's last error and the system's text
// for it. Call it straight after the call that failed, before anything else
// can overwrite that error.
[[noreturn]] void RaiseLastOSError();
// Raises EOSError with this error code, for calls that return their error
// rather than set the last one.
[[noreturn]] void RaiseOSError(std::uint32_t errorCode);

}  // namespace servicelauncher
