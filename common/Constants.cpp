/*
 * Builds the per-user data folder's path from the environment, has ForceDirs create it and keeps
 * the path in the shared AppDataDir.
 */
#include "common/Constants.h"

#include "common/ForceDirs.h"
#include "common/ProductFacts.h"
#include "platform/Environment.h"

namespace servicelauncher {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once at start-up, read-only after.
std::wstring AppDataDir;

std::wstring UserDataFolder(std::wstring_view appData) {
  std::wstring folder(appData);
  // Adds a separator only where one is missing; an empty value gives a path from the current
  // drive's root.
  if (!folder.ends_with(L'\\')) {
    folder += L'\\';
  }
  folder += ProductSubPath;
  return folder;
}

void InitializeConstants(IEnvironment& environment, IFileSystem& fileSystem) {
  const std::wstring folder = UserDataFolder(environment.Variable(L"AppData"));
  (void)ForceDirs(fileSystem, folder);
  AppDataDir = folder + L'\\';
}

}  // namespace servicelauncher
