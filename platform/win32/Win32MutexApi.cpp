#include <string>

#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

// After <windows.h>, whose types it uses.
#include <sddl.h>

namespace servicelauncher {

namespace {

[[nodiscard]] HANDLE Native(const MutexHandle& mutex) noexcept { return reinterpret_cast<HANDLE>(mutex.Get()); }

}  // namespace

bool Win32MutexApi::OpenAdministratorsNamespace(std::wstring_view name) {
  if (Namespace_) {
    return true;
  }
  const std::wstring namespaceName(name);
  // Wine has no private namespaces: CreateBoundaryDescriptorW gives null, and
  // AddSIDToBoundaryDescriptor, an unimplemented stub there, ends the process.
  // So each call follows only on the success of the one before it.
  HANDLE rawBoundary = CreateBoundaryDescriptorW(namespaceName.c_str(), 0);
  if (rawBoundary == nullptr) {
    return false;
  }
  BYTE administrators[SECURITY_MAX_SID_SIZE]{};
  DWORD sidSize = sizeof(administrators);
  // The call may move the descriptor, hence the raw handle until it returns.
  const bool bounded = CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) != FALSE &&
                       AddSIDToBoundaryDescriptor(&rawBoundary, administrators) != FALSE;
  const UniqueBoundaryDescriptor boundary(rawBoundary);
  if (!bounded) {
    return false;
  }
  // Full access for administrators and SYSTEM, nobody else.
  UniqueSecurityDescriptor descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;BA)(A;;GA;;;SY)", SDDL_REVISION_1,
                                                            descriptor.put(), nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  HANDLE privateNamespace = CreatePrivateNamespaceW(&attributes, boundary.get(), namespaceName.c_str());
  if (privateNamespace == nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    privateNamespace = OpenPrivateNamespaceW(boundary.get(), namespaceName.c_str());
  }
  if (privateNamespace == nullptr) {
    return false;
  }
  Namespace_.reset(privateNamespace);
  return true;
}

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
