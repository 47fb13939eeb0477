#include "common/ForceDirs.h"

#include <algorithm>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

namespace {

[[nodiscard]] std::wstring WithoutTrailingBackslash(std::wstring_view path) {
  if (path.ends_with(L'\\')) {
    path.remove_suffix(1);
  }
  return std::wstring(path);
}

// A link to a folder counts only when its target can be opened.
[[nodiscard]] bool FolderExists(IFileSystem& fileSystem, const std::wstring& path) {
  const auto attributes = fileSystem.Attributes(path);
  if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  return (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || fileSystem.CanOpenFolder(path);
}

}  // namespace

std::wstring ParentDir(std::wstring_view path) {
  const auto at = path.find_last_of(L"\\:");
  if (at == std::wstring_view::npos) {
    return {};
  }
  const bool keepSeparator = path[at] == L':' || at == 0 || path[at - 1] == L':' || path[at - 1] == L'\\';
  return std::wstring(path.substr(0, keepSeparator ? at + 1 : at));
}

bool ForceDirs(IFileSystem& fileSystem, std::wstring_view Dir) {
  // Walk up to the first level that exists, then create back down. A loop
  // rather than recursion, so that a very long path cannot exhaust the stack.
  std::vector<std::wstring> missing;
  std::wstring level = WithoutTrailingBackslash(Dir);
  while (!FolderExists(fileSystem, level)) {
    std::wstring parent = ParentDir(level);
    if (parent == level) {
      return false;
    }
    missing.push_back(std::move(level));
    if (FolderExists(fileSystem, parent)) {
      break;
    }
    level = WithoutTrailingBackslash(parent);
  }
  // Outermost first. Reversed in place rather than through std::views::reverse,
  // which clang 14 (clang-tidy's front end) cannot compile with libstdc++ 12.
  std::ranges::reverse(missing);
  for (const std::wstring& folder : missing) {
    if (!fileSystem.MakeFolder(folder)) {
      return false;
    }
  }
  return true;
}

}  // namespace servicelauncher
