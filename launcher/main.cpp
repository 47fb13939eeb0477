// The program entry: constants first, then the application and its one data
// module, whose creation runs the whole job. The exit code is always 0.
#include <string>

#include "common/Constants.h"
#include "common/FuncUnit.h"
#include "launcher/uDM.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace {

// GetModuleFileNameW cuts silently at the buffer's end; grow until it fits.
[[nodiscard]] std::wstring ModuleFileName() {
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

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  try {
    Win32Environment environment;
    Win32FileSystem fileSystem;
    InitializeConstants(environment, fileSystem);

    Win32ServiceApi services;
    Win32Registry registry;
    Win32Clock clock;
    Win32UserInterface userInterface;
    TApplication Application(userInterface, ModuleFileName());
    Application.CreateDataModule<TDM>(TPlatform{services, registry, clock, userInterface},
                                      SplitCommandLine(GetCommandLineW()));
    Application.Run();
  } catch (...) {
    // Only an out-of-memory can get here; callers rely on exit code 0.
  }
  return 0;
}
