// One run of the launcher on a given platform, from the start-up constants to
// the end of the dispatch; the program entry only builds the real platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace servicelauncher {

// Creates the per-user data folder, on every start and before anything else,
// then the application with exePath for its title and its one data module,
// whose creation runs the dispatch for params (element 0 the program path).
void RunProgram(TPlatform platform, std::wstring_view exePath, std::vector<std::wstring> params);

}  // namespace servicelauncher
