// The seams one run of the launcher works through, handed around as one
// bundle: the entry fills it with the Win32 implementations, the tests with
// fakes. Three stay outside it, the window station, the event log and standard
// error: they only decide whether the bundle's user interface shows its
// dialogs or logs their text, and that user interface is handed them when it
// is made.
#pragma once

namespace servicelauncher {

class IClock;
class IEnvironment;
class IFileSystem;
class IMutexApi;
class IRegistry;
class IServiceApi;
class IUserInterface;

struct TPlatform {
  IEnvironment& Environment;
  IFileSystem& FileSystem;
  IServiceApi& Services;
  IRegistry& Registry;
  IClock& Clock;
  IUserInterface& UserInterface;
  IMutexApi& Mutexes;
};

}  // namespace servicelauncher
