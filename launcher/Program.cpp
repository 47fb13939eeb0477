/*
 * Performs one launch in a fixed order: the data folder first, then the module, whose creation
 * event has finished before Run is called.
 */
#include "launcher/Program.h"

#include <utility>

#include "common/Constants.h"
#include "launcher/Application.h"
#include "launcher/uDM.h"

namespace servicelauncher {

void RunProgram(TPlatform platform, std::wstring_view exePath, std::vector<std::wstring> params) {
  InitializeConstants(platform.Environment, platform.FileSystem);

  TApplication Application(platform.UserInterface, exePath);
  Application.CreateDataModule<TDM>(platform, std::move(params));
  Application.Run();
}

}  // namespace servicelauncher
