// Product constants fixed once per process, before the application starts.
#pragma once

#include <string>
#include <string_view>

namespace servicelauncher {

class IEnvironment;
class IFileSystem;

// The per-user data folder, with one trailing backslash; set by InitializeConstants.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once at start-up, read-only after.
extern std::wstring AppDataDir;

// The per-user data folder for an "AppData" value, without a trailing backslash.
[[nodiscard]] std::wstring UserDataFolder(std::wstring_view appData);

// Computes AppDataDir from "AppData" and creates the folder if it is missing.
// A folder that cannot be created is not an error: nothing in the launcher
// needs it, and the service restart must still happen.
void InitializeConstants(IEnvironment& environment, IFileSystem& fileSystem);

}  // namespace servicelauncher
