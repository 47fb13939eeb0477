// A file system of folder and file names only; records every creation.
// MakeFolder can be told to fail.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/WinConstants.h"
#include "tests/fakes/InjectedFailures.h"

namespace servicelauncher {

class FakeFileSystem final : public IFileSystem, public InjectedFailures {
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
    const std::wstring normal = Normal(name);
    const auto slash = normal.rfind(L'\\');
    const bool parentExists = slash != std::wstring::npos && Folders.contains(Normal(normal.substr(0, slash + 1)));
    if (parentExists && AnotherRunCreatesFirst) {
      Folders.insert(normal);  // made a moment before, so "already exists"
    }
    if (InjectedError("MakeFolder") || Attributes(name) || !parentExists) {
      return false;
    }
    Folders.insert(normal);
    return true;
  }

  std::set<std::wstring> Folders;
  std::set<std::wstring> Files;
  // Folder links, and whether their target can be opened.
  std::map<std::wstring, bool> Links;
  // Another run makes each folder just before this one asks to.
  bool AnotherRunCreatesFirst = false;
  std::vector<std::wstring> Created;

 private:
  // Like Windows, a folder answers with or without its trailing backslash
  // (a drive root is kept as "C:", the current drive's root as "\"), and a
  // doubled backslash past a UNC name's start counts as one.
  [[nodiscard]] static std::wstring Normal(std::wstring_view path) {
    std::wstring name;
    for (std::size_t at = 0; at < path.size(); ++at) {
      if (at < 2 || path[at] != L'\\' || path[at - 1] != L'\\') {
        name += path[at];
      }
    }
    if (name.size() > 1 && name.ends_with(L'\\')) {
      name.pop_back();
    }
    return name;
  }
};

}  // namespace servicelauncher
