// What a window of another process holds, read through messages the system
// copies across processes: its class, its text, its child controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// How long a message to another process's window may take before it counts
// as unanswered, and how it is sent. The launcher's dialog may take seconds
// to answer when its process is emulated on a busy machine (10,000 characters
// typed into its box, then read back), and Wine may then count it as hung:
// so no early give-up on a hung window, and a limit as long as a whole run's.
inline constexpr UINT MessageTimeoutMs = 30000;
inline constexpr UINT MessageFlags = SMTO_NORMAL;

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
