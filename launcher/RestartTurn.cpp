#include "launcher/RestartTurn.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ProductFacts.h"
#include "platform/Errors.h"

namespace servicelauncher {

namespace {

// The owners that only an elevated process or the system can give an object.
constexpr std::wstring_view AdministratorsSid = L"S-1-5-32-544";
constexpr std::wstring_view LocalSystemSid = L"S-1-5-18";

[[nodiscard]] bool IsTheQueue(IMutexApi& mutexes, const MutexHandle& mutex) {
  const std::optional<std::wstring> owner = mutexes.OwnerSid(mutex);
  return owner && (*owner == AdministratorsSid || *owner == LocalSystemSid);
}

}  // namespace

TRestartTurn::TRestartTurn(IMutexApi& mutexes) : Mutexes_(mutexes) {
  try {
    MutexHandle mutex = Mutexes_.CreateAdministratorsMutex(RestartQueueName);
    if (!IsTheQueue(Mutexes_, mutex)) {
      return;
    }
    Mutex_ = std::move(mutex);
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
