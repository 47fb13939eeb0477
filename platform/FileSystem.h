// The file system, one member per Win32 call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace servicelauncher {

class IFileSystem {
 public:
  IFileSystem() = default;
  IFileSystem(const IFileSystem&) = delete;
  IFileSystem& operator=(const IFileSystem&) = delete;
  virtual ~IFileSystem() = default;

  // GetFileAttributesW; nothing when the name does not exist or cannot be read.
  [[nodiscard]] virtual std::optional<std::uint32_t> Attributes(std::wstring_view path) = 0;
  // Whether CreateFileW can open the folder for reading (a link's target exists).
  [[nodiscard]] virtual bool CanOpenFolder(std::wstring_view path) = 0;
  // CreateDirectoryW with default security.
  [[nodiscard]] virtual bool MakeFolder(std::wstring_view path) = 0;
};

}  // namespace servicelauncher
