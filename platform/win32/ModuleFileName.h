// The full path of the running program's exe.
#pragma once

#include <string>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// GetModuleFileNameW cuts silently at the buffer's end; grow until it fits.
[[nodiscard]] inline std::wstring ModuleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace servicelauncher
