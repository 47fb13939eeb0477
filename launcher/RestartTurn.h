// Runs that overlap take turns: the service is machine-wide, and two restart
// sequences interleaved make each other fail.
#pragma once

#include "platform/MutexApi.h"

namespace servicelauncher {

// A turn in the machine-wide queue of restart sequences: waits for it on
// construction and gives it up on destruction, also while an exception
// unwinds. An earlier run that died holding the turn hands it on. Which mutex
// is the queue, and why a run that cannot join it goes on alone:
// docs/decisions/0005-overlap-queue-name-only-elevated-runs-own.md.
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
