// Named mutexes, one member per Win32 call. Members that can fail raise
// EOSError with the error code the failing call left.
#pragma once

#include <cstdint>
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

  // CreateBoundaryDescriptorW with the Administrators group's SID, then
  // CreatePrivateNamespaceW (only administrators and SYSTEM may use it) or,
  // when another run made it, OpenPrivateNamespaceW: a namespace that only an
  // elevated process can make or open, so no standard user can take a name in
  // it first. Held open until this object goes, which outlives every mutex
  // named in it. False where it cannot be had, or the system has none.
  [[nodiscard]] virtual bool OpenAdministratorsNamespace(std::wstring_view name) = 0;
  // CreateMutexExW, not owned initially: opens the mutex of that name when
  // it exists, creates it otherwise. Asks only for the right to wait on and
  // release it, with the default security.
  [[nodiscard]] virtual MutexHandle CreateNamed(std::wstring_view name) = 0;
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
