// The program entry: constants first, then the application and its one data
// module, whose creation runs the whole job. The exit code is always 0.
#include "common/Constants.h"
#include "common/FuncUnit.h"
#include "launcher/SessionUserInterface.h"
#include "launcher/uDM.h"
#include "platform/win32/ModuleFileName.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  try {
    Win32Environment environment;
    Win32FileSystem fileSystem;
    InitializeConstants(environment, fileSystem);

    Win32ServiceApi services;
    Win32Registry registry;
    Win32Clock clock;
    Win32UserInterface dialogs;
    Win32WindowStation station;
    Win32EventLog eventLog;
    Win32StandardError standardError;
    TSessionUserInterface userInterface(dialogs, station, eventLog, standardError);
    Win32MutexApi mutexes;
    TApplication Application(userInterface, ModuleFileName());
    Application.CreateDataModule<TDM>(TPlatform{services, registry, clock, userInterface, mutexes},
                                      SplitCommandLine(GetCommandLineW()));
    Application.Run();
  } catch (...) {
    // Only an out-of-memory can get here; callers rely on exit code 0.
  }
  return 0;
}
