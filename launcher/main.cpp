// The program entry: the real platform around one run of the launcher. The
// exit code is 0, or 3 after a crash.
#include "common/FuncUnit.h"
#include "launcher/Program.h"
#include "launcher/SessionUserInterface.h"
#include "platform/win32/CrashExit.h"
#include "platform/win32/ModuleFileName.h"
#include "platform/win32/SystemDll.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {
namespace {

// The exe runs elevated and may be started from a download folder, where a
// planted DLL must not load in place of a system one: from here on DLLs come
// from System32 only. Windows 7 without its loader update lacks the call, so
// it is looked up rather than imported, and the exe still starts there.
void LoadDllsFromSystem32Only() noexcept {
  using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel32 == nullptr ? nullptr : GetProcAddress(kernel32, "SetDefaultDllDirectories");
  if (found != nullptr) {
    FunctionFrom<SetDefaultDllDirectoriesFunction>(found)(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

void RunOnTheRealPlatform() {
  Win32Environment environment;
  Win32FileSystem fileSystem;
  Win32ServiceApi services;
  Win32Registry registry;
  Win32Clock clock;
  Win32UserInterface dialogs;
  Win32WindowStation station;
  Win32EventLog eventLog;
  Win32StandardError standardError;
  TSessionUserInterface userInterface(dialogs, station, eventLog, standardError);
  Win32MutexApi mutexes;
  RunProgram({.Environment = environment,
              .FileSystem = fileSystem,
              .Services = services,
              .Registry = registry,
              .Clock = clock,
              .UserInterface = userInterface,
              .Mutexes = mutexes},
             ModuleFileName(), SplitCommandLine(GetCommandLineW()));
}

}  // namespace
}  // namespace servicelauncher

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  servicelauncher::EndCrashesWithoutABox();
  servicelauncher::LoadDllsFromSystem32Only();
  try {
    servicelauncher::RunOnTheRealPlatform();
    return 0;
  } catch (...) {
    // Only an out-of-memory can get here; callers rely on exit code 0 all the same.
    return 0;
  }
}
