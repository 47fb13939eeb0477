// Every seam the launcher works through, handed around as one bundle: the
// entry fills it with the Win32 implementations, the tests with fakes.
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
