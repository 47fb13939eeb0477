// Whether a message box shows the system's error icon.
#pragma once

#include <optional>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// False when the box has no icon; nothing when its icon could not be read.
[[nodiscard]] std::optional<bool> ShowsErrorIcon(HWND box);

}  // namespace servicelauncher
