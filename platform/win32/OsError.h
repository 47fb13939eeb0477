// Turning a failed Win32 call into EOSError.
#pragma once

#include <string>

#include "platform/win32/WinApi.h"

// The system's description of an error code, as FormatMessageW gives it.
[[nodiscard]] std::wstring SystemErrorText(DWORD errorCode);

// Raises EOSError for the calling thread's last error. Call it straight after
// the call that failed, before anything else can overwrite that error.
[[noreturn]] void RaiseLastOSError();

// Raises EOSError for an error code a call returned (the registry's way).
[[noreturn]] void RaiseOSError(DWORD errorCode);
