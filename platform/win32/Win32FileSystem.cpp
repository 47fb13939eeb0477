/*
 * Answers questions about paths and creates folders, reporting failure in the return value rather
 * than by raising EOSError.
 */
#include "platform/win32/UniqueAny.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

std::optional<std::uint32_t> Win32FileSystem::Attributes(std::wstring_view path) {
  const DWORD attributes = GetFileAttributesW(std::wstring(path).c_str());
  // A missing path and one whose attributes cannot be read look alike to the caller.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return std::nullopt;
  }
  return attributes;
}

bool Win32FileSystem::CanOpenFolder(std::wstring_view path) {
  // Backup semantics are what let CreateFileW open a folder at all.
  const UniqueHFile folder(CreateFileW(std::wstring(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // True for a valid handle, which folder's destructor closes on return.
  return static_cast<bool>(folder);
}

// Also false when the folder already exists or its parent does not.
bool Win32FileSystem::MakeFolder(std::wstring_view path) {
  return CreateDirectoryW(std::wstring(path).c_str(), nullptr) != FALSE;
}

}  // namespace servicelauncher
