#include "launcher/RestartQueue.h"

#include "common/ProductFacts.h"
#include "platform/Errors.h"

namespace servicelauncher {

TRestartTurn::TRestartTurn(IMutexApi& mutexes) : Mutexes_(mutexes) {
  try {
    Mutex_ = Mutexes_.CreateNamed(
        Mutexes_.OpenAdministratorsNamespace(RestartQueueNamespace) ? RestartQueueNamespacedName : RestartQueueName);
    // Abandoned is ours all the same: its owner ended without giving it up.
    Held_ = Mutexes_.Wait(Mutex_, RestartQueueTimeoutMs) != MutexWait::TimedOut;
  } catch (const EOSError&) {
    Held_ = false;
  }
}

// Released before the handle closes, which the member does after this.
TRestartTurn::~TRestartTurn() {
  if (Held_) {
    Mutexes_.Release(Mutex_);
  }
}

}  // namespace servicelauncher
