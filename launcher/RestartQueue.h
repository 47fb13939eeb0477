// Runs that overlap take turns. The service is machine-wide: the installer
// and the tray app may both restart it at once, and two sequences interleaved
// make each other's start and stop fail although the service comes back.
#pragma once

#include "platform/MutexApi.h"

namespace servicelauncher {

// A turn in the machine-wide queue of restart sequences: waits for it on
// construction and gives it up on destruction, also while an exception
// unwinds. An earlier run that died holding the turn hands it on. A wait that
// times out, or a queue that cannot be had, leaves the run without a turn:
// it goes on as if it were alone. The queue is named where only
// administrators can make it, where the system allows; elsewhere in the
// Global namespace, where any process could take the name first.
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
