#include "common/ForceDirs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

namespace {

// CreateDirectoryW refuses a longer folder path unless the process opts in to
// long paths, which the launcher does not: the system keeps room for an 8.3
// file name beneath it.
constexpr std::size_t MaxFolderPath = MAX_PATH - 12;

[[nodiscard]] std::wstring_view WithoutTrailingBackslash(std::wstring_view path) {
  if (path.ends_with(L'\\')) {
    path.remove_suffix(1);
  }
  return path;
}

[[nodiscard]] constexpr bool IsSeparator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// \\?\ hands the name to the object manager unparsed and lifts the length
// limit, \\.\ names a device, and \??\ is the object manager's own folder of
// drive names. The system takes either slash as the separators of the first
// two (//?/ and \/.\ name the same). None is a profile's folder, and the walk
// would create as many levels as the name has.
[[nodiscard]] bool IsRawOrDevicePath(std::wstring_view path) {
  // Every form below is four characters long.
  if (path.size() < 4) {
    return false;
  }
  return path.starts_with(L"\\??\\") ||
         (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]));
}

// A link to a folder counts only when its target can be opened.
[[nodiscard]] bool FolderExists(IFileSystem& fileSystem, std::wstring_view path) {
  const auto attributes = fileSystem.Attributes(path);
  if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  return (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || fileSystem.CanOpenFolder(path);
}

}  // namespace

std::wstring_view ParentDir(std::wstring_view path) {
  const auto at = path.find_last_of(L"\\:");
  if (at == std::wstring_view::npos) {
    return path.substr(0, 0);
  }
  const bool keepSeparator = path[at] == L':' || at == 0 || path[at - 1] == L':' || path[at - 1] == L'\\';
  return path.substr(0, keepSeparator ? at + 1 : at);
}

bool ForceDirs(IFileSystem& fileSystem, std::wstring_view Dir) {
  // Told before the trailing backslash goes: a prefix alone (\\?\) would be
  // left three characters long, too short to be told, and walked.
  if (IsRawOrDevicePath(Dir)) {
    return false;
  }
  const std::wstring_view dir = WithoutTrailingBackslash(Dir);
  if (dir.size() > MaxFolderPath) {
    return false;
  }
  // Every level is a prefix of dir, so the walk remembers lengths, not
  // copies. Up to the first level that exists, then back down. A loop rather
  // than recursion, so that a deep path cannot exhaust the stack.
  std::vector<std::size_t> missing;
  std::wstring_view level = dir;
  while (!FolderExists(fileSystem, level)) {
    const std::wstring_view parent = ParentDir(level);
    if (parent == level) {
      return false;
    }
    missing.push_back(level.size());
    if (FolderExists(fileSystem, parent)) {
      break;
    }
    level = WithoutTrailingBackslash(parent);
  }
  // Outermost first. Reversed in place rather than through std::views::reverse,
  // which clang 14 (clang-tidy's front end) cannot compile with libstdc++ 12.
  std::ranges::reverse(missing);
  for (const std::size_t length : missing) {
    const std::wstring_view folder = dir.substr(0, length);
    // "Already exists" is made all the same: another run made it meanwhile,
    // or a doubled backslash named the level before it once more.
    if (!fileSystem.MakeFolder(folder) && !FolderExists(fileSystem, folder)) {
      return false;
    }
  }
  return true;
}

}  // namespace servicelauncher
