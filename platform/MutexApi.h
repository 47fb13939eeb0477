// Named mutexes, one member per Win32 call. Members that can fail raise
// EOSError with the error code the failing call left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/OwnedHandle.h"

namespace servicelauncher {

class IMutexApi;

// An open mutex.
using MutexHandle = OwnedHandle<IMutexApi>;

// How a wait for a mutex ended.
enum class MutexWait {
  Acquired,   // WAIT_OBJECT_0: ours now
  Abandoned,  // WAIT_ABANDONED: ours now; its last owner ended without releasing it
  TimedOut,   // WAIT_TIMEOUT: not ours
};

class IMutexApi {
 public:
  IMutexApi() = default;
  IMutexApi(const IMutexApi&) = delete;
  IMutexApi& operator=(const IMutexApi&) = delete;
  virtual ~IMutexApi() = default;

  // CreateMutexExW, not owned initially, with a security descriptor whose
  // owner is the Administrators group and whose DACL lets in Administrators
  // and SYSTEM alone. A mutex of that name that exists already is opened, with
  // the security it was made with. Asks for the rights to wait on it, release
  // it and read its owner. Raises where this process may not make
  // Administrators an owner (ERROR_INVALID_OWNER), and where the existing
  // object refuses those rights or is no mutex.
  [[nodiscard]] virtual MutexHandle CreateAdministratorsMutex(std::wstring_view name) = 0;
  // GetSecurityInfo: the SID of the mutex's owner, in its string form
  // ("S-1-5-32-544"); nothing when it has no owner.
  [[nodiscard]] virtual std::optional<std::wstring> OwnerSid(const MutexHandle& mutex) = 0;
  // WaitForSingleObject.
  [[nodiscard]] virtual MutexWait Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) = 0;
  // ReleaseMutex; never raises (there is nothing to do about a failure).
  virtual void Release(const MutexHandle& mutex) noexcept = 0;

 protected:
  friend MutexHandle;
  // CloseHandle; never raises.
  virtual void Close(MutexHandle::Raw mutex) noexcept = 0;
};

}  // namespace servicelauncher
