// A file system of folder and file names only; records every creation.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

class FakeFileSystem final : public IFileSystem {
 public:
  [[nodiscard]] std::optional<std::uint32_t> Attributes(std::wstring_view path) override {
    const std::wstring name = Normal(path);
    if (Files.contains(name)) {
      return 0x20U;  // FILE_ATTRIBUTE_ARCHIVE
    }
    if (Links.contains(name)) {
      return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    }
    if (Folders.contains(name)) {
      return FILE_ATTRIBUTE_DIRECTORY;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool CanOpenFolder(std::wstring_view path) override { return Links[Normal(path)]; }
  [[nodiscard]] bool MakeFolder(std::wstring_view path) override {
    const std::wstring name(path);
    Created.push_back(name);
    const auto slash = Normal(name).rfind(L'\\');
    const bool parentExists = slash != std::wstring::npos && Folders.contains(Normal(name.substr(0, slash + 1)));
    if (Attributes(name) || !parentExists || RefuseCreation) {
      return false;
    }
    Folders.insert(Normal(name));
    return true;
  }

  std::set<std::wstring> Folders;
  std::set<std::wstring> Files;
  // Folder links, and whether their target can be opened.
  std::map<std::wstring, bool> Links;
  bool RefuseCreation = false;
  std::vector<std::wstring> Created;

 private:
  // Like Windows, a folder answers with or without its trailing backslash
  // (a drive root is kept as "C:", the current drive's root as "\").
  [[nodiscard]] static std::wstring Normal(std::wstring_view path) {
    std::wstring name(path);
    if (name.size() > 1 && name.ends_with(L'\\')) {
      name.pop_back();
    }
    return name;
  }
};

}  // namespace servicelauncher
