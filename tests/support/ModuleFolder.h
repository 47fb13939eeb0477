// Where the tests and the stand-in's control find the programs built beside
// them.
#pragma once

#include <string>

#include "platform/win32/ModuleFileName.h"

namespace servicelauncher {

// The folder of the running program's exe, with its trailing backslash.
[[nodiscard]] inline std::wstring ModuleFolder() {
  std::wstring path = ModuleFileName();
  path.erase(path.find_last_of(L"\\/") + 1);
  return path;
}

}  // namespace servicelauncher
