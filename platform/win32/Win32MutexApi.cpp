/*
 * Provides a named mutex that only Administrators and SYSTEM may use, along with a way to check
 * who owns the object. A caller creates it, can compare the owner's SID, then waits for it and
 * releases it. Failures raise EOSError, except in Release and Close, which ignore them.
 */
#include <string>

#include "platform/win32/NativeHandle.h"
#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

// After <windows.h>, whose types they use.
#include <aclapi.h>
#include <sddl.h>

namespace servicelauncher {

MutexHandle Win32MutexApi::CreateAdministratorsMutex(std::wstring_view name) {
  // Owner Administrators; full access for Administrators and SYSTEM, none for
  // anyone else, nothing inherited.
  UniqueSecurityDescriptor descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)", SDDL_REVISION_1,
                                                            descriptor.put(), nullptr)) {
    RaiseLastOSError();
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  const std::wstring objectName(name);
  // If the name already exists, this opens that mutex and the descriptor above has no effect,
  // which OwnerSid can reveal. The flags are 0, so the creator does not hold the mutex until Wait
  // succeeds. READ_CONTROL is what lets OwnerSid read the owner.
  const HANDLE mutex =
      CreateMutexExW(&attributes, objectName.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL);
  if (mutex == nullptr) {
    RaiseLastOSError();
  }
  return {*this, reinterpret_cast<MutexHandle::Raw>(mutex)};
}

std::optional<std::wstring> Win32MutexApi::OwnerSid(const MutexHandle& mutex) {
  PSID owner = nullptr;
  // The owner points into the descriptor, which holds it until freed.
  UniqueSecurityDescriptor descriptor;
  const DWORD error = GetSecurityInfo(Native<HANDLE>(mutex), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                      nullptr, nullptr, nullptr, descriptor.put());
  // GetSecurityInfo returns its error instead of setting the last one.
  if (error != ERROR_SUCCESS) {
    RaiseOSError(error);
  }
  if (owner == nullptr) {
    return std::nullopt;
  }
  UniqueLocalString text;
  if (!ConvertSidToStringSidW(owner, text.put())) {
    RaiseLastOSError();
  }
  return std::wstring(text.get());
}

MutexWait Win32MutexApi::Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) {
  switch (WaitForSingleObject(Native<HANDLE>(mutex), timeoutMs)) {
    case WAIT_OBJECT_0:
      return MutexWait::Acquired;
    // The previous holder's thread ended without releasing. The caller owns the mutex now and must
    // release it, but what it guards may be half changed.
    case WAIT_ABANDONED:
      return MutexWait::Abandoned;
    case WAIT_TIMEOUT:
      return MutexWait::TimedOut;
    default:
      RaiseLastOSError();
  }
}

// Has an effect only on the thread whose Wait acquired the mutex.
void Win32MutexApi::Release(const MutexHandle& mutex) noexcept { ReleaseMutex(Native<HANDLE>(mutex)); }

void Win32MutexApi::Close(MutexHandle::Raw mutex) noexcept { CloseHandle(Native<HANDLE>(mutex)); }

}  // namespace servicelauncher
