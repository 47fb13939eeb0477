// Runs that overlap take turns. The service is machine-wide: the installer
// and the tray app may both restart it at once, and two sequences interleaved
// make each other's start and stop fail although the service comes back.
#pragma once

#include "platform/MutexApi.h"

namespace servicelauncher {

// A turn in the machine-wide queue of restart sequences: waits for it on
// construction and gives it up on destruction, also while an exception
// unwinds. An earlier run that died holding the turn hands it on.
//
// The queue is a mutex with a Global name, so that the runs of every session
// meet. Any process may take a Global name first, so the name proves nothing:
// the queue is the mutex whose owner is Administrators (or SYSTEM), an owner
// only an elevated run can give it, with a DACL that lets nobody else open
// it. A name that anyone else holds is not waited for: the run goes on at
// once, as it would alone, and so does a run that cannot make the queue (one
// that is not elevated) or whose wait times out. So a standard user can make
// runs go on without a queue, but cannot delay one nor join the queue.
// Not a private namespace: its name vanishes once the process that made it
// ends, and later runs would then each make a queue of their own.
class TRestartTurn {
 public:
  explicit TRestartTurn(IMutexApi& mutexes);
  TRestartTurn(const TRestartTurn&) = delete;
  TRestartTurn& operator=(const TRestartTurn&) = delete;
  ~TRestartTurn();

 private:
  IMutexApi& Mutexes_;
  MutexHandle Mutex_;
  bool Held_ = false;
};

}  // namespace servicelauncher
