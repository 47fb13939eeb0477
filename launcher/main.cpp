// The program entry: the real platform around one run of the launcher. The
// exit code is always 0.
#include "common/FuncUnit.h"
#include "launcher/Program.h"
#include "platform/win32/ModuleFileName.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  try {
    Win32Environment environment;
    Win32FileSystem fileSystem;
    Win32ServiceApi services;
    Win32Registry registry;
    Win32Clock clock;
    Win32UserInterface userInterface;
    RunProgram(environment, fileSystem, TPlatform{services, registry, clock, userInterface}, ModuleFileName(),
               SplitCommandLine(GetCommandLineW()));
  } catch (...) {
    // Only an out-of-memory can get here; callers rely on exit code 0.
  }
  return 0;
}
