// What a window of another process holds, read through messages the system
// copies across processes: its class, its text, its child controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// How long a message to another process's window may take before it counts
// as unanswered.
inline constexpr UINT MessageTimeoutMs = 5000;

[[nodiscard]] std::wstring ClassOf(HWND window);
// WM_GETTEXT, which the system copies across processes (GetWindowTextW would
// give only an edit's creation text there); empty when the window did not
// answer in time.
[[nodiscard]] std::wstring TextOf(HWND window);
// The window's descendants of this class, the case of its name ignored.
[[nodiscard]] std::vector<HWND> ChildrenOf(HWND parent, std::wstring_view className);
// A static control that shows an icon rather than text.
[[nodiscard]] bool IsIconStatic(HWND control);
// The text of the first static control that shows text rather than an icon.
[[nodiscard]] std::wstring StaticText(HWND dialog);

}  // namespace servicelauncher
