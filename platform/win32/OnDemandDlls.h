// The system DLLs the exe does not import but loads when a run needs them:
// user32 for a dialog, the window-station check or a message queue, gdi32
// for the prompt's font size. Plain C++ without <windows.h>, so that the
// image check reads the same list: it finds these names in the exe and none
// of them in its import table.
#pragma once

namespace servicelauncher {

inline constexpr const char16_t* User32DllName = u"user32.dll";
inline constexpr const char16_t* Gdi32DllName = u"gdi32.dll";

inline constexpr const char16_t* OnDemandDllNames[] = {User32DllName, Gdi32DllName};

}  // namespace servicelauncher
