#include "launcher/Program.h"

#include <utility>

#include "common/Constants.h"
#include "launcher/Application.h"

void RunProgram(IEnvironment& environment, IFileSystem& fileSystem, TPlatform platform, std::wstring_view exePath,
                std::vector<std::wstring> params) {
  InitializeConstants(environment, fileSystem);

  TApplication Application(platform.UserInterface, exePath);
  Application.CreateDataModule<TDM>(platform, std::move(params));
  Application.Run();
}
