#include <string>

#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

[[nodiscard]] HANDLE Native(const MutexHandle& mutex) noexcept { return reinterpret_cast<HANDLE>(mutex.Get()); }

}  // namespace

MutexHandle Win32MutexApi::CreateNamed(std::wstring_view name) {
  const std::wstring objectName(name);
  // CreateMutexW would ask for MUTEX_ALL_ACCESS to a mutex that exists. The
  // default security of one made by a process running as SYSTEM grants
  // administrators only generic read and execute rights, so a later elevated
  // run would be refused. For a mutex those map to SYNCHRONIZE (wait) and
  // MUTEX_MODIFY_STATE (release), all that we ask for; no security descriptor
  // of our own is needed.
  const HANDLE mutex = CreateMutexExW(nullptr, objectName.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (mutex == nullptr) {
    RaiseLastOSError();
  }
  return {*this, reinterpret_cast<MutexHandle::Raw>(mutex)};
}

MutexWait Win32MutexApi::Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) {
  switch (WaitForSingleObject(Native(mutex), timeoutMs)) {
    case WAIT_OBJECT_0:
      return MutexWait::Acquired;
    case WAIT_ABANDONED:
      return MutexWait::Abandoned;
    case WAIT_TIMEOUT:
      return MutexWait::TimedOut;
    default:
      RaiseLastOSError();
  }
}

void Win32MutexApi::Release(const MutexHandle& mutex) noexcept { ReleaseMutex(Native(mutex)); }

void Win32MutexApi::Close(MutexHandle::Raw mutex) noexcept { CloseHandle(reinterpret_cast<HANDLE>(mutex)); }

}  // namespace servicelauncher
