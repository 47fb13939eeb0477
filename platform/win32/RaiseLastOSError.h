// Turning a failed Win32 call into EOSError.
#pragma once

namespace servicelauncher {

// Raises EOSError with the calling thread's last error and the system's text
// for it. Call it straight after the call that failed, before anything else
// can overwrite that error.
[[noreturn]] void RaiseLastOSError();

}  // namespace servicelauncher
