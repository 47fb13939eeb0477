// Owners of the Win32 handles that only the tests, the stand-in service and
// its control open, declared as platform/win32/UniqueAny.h declares the
// launcher's own.
#pragma once

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

using UniqueHandle = UniqueAny<HANDLE, CloseHandle>;
using UniqueHKey = UniqueAny<HKEY, RegCloseKey>;
// FindFirstFileW reports failure with INVALID_HANDLE_VALUE.
using UniqueFindHandle = UniqueAny<HANDLE, FindClose, InvalidHandleValue>;
using UniqueScHandle = UniqueAny<SC_HANDLE, CloseServiceHandle>;
using UniqueHWinSta = UniqueAny<HWINSTA, CloseWindowStation>;
using UniqueHDesk = UniqueAny<HDESK, CloseDesktop>;
using UniqueHDc = UniqueAny<HDC, DeleteDC>;
using UniqueHBitmap = UniqueAny<HBITMAP, DeleteObject>;
using UniqueHBrush = UniqueAny<HBRUSH, DeleteObject>;
using UniqueEnvironmentStrings = UniqueAny<wchar_t*, FreeEnvironmentStringsW>;

}  // namespace servicelauncher
