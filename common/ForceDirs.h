// Creating a folder together with its missing parents.
#pragma once

#include <string_view>

namespace servicelauncher {

class IFileSystem;

// The folder that holds path, as the start of path: the part before the last
// backslash or colon. The backslash stays when it is the first character or
// follows a colon or another backslash, so C:\Users gives C:\ and \Norvane
// gives \ (the current drive's root); a colon always stays. Gives path itself
// when nothing is left to strip. ForceDirs walks up by it.
[[nodiscard]] std::wstring_view ParentDir(std::wstring_view path);

// Creates Dir and any missing parents, outermost first, one creation per
// missing level; true when the folder exists afterwards.
[[nodiscard]] bool ForceDirs(IFileSystem& fileSystem, std::wstring_view Dir);

}  // namespace servicelauncher
