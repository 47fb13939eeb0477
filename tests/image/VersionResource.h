// The version resource (VS_VERSIONINFO) of an exe, read from its bytes: the
// numbers of its fixed part and the texts of its string table.
#pragma once

#include <map>
#include <string>
#include <string_view>

struct VersionResource {
  // dwFileVersionMS/LS and dwProductVersionMS/LS as "major.minor.patch.tweak".
  std::string FileVersion;
  std::string ProductVersion;
  // The first string table's values by name ("FileVersion", "ProductName", ...).
  std::map<std::u16string, std::u16string> Strings;
};

// Throws std::runtime_error when the data is not a well-formed version
// resource; every node is bounds-checked as it is read.
[[nodiscard]] VersionResource ReadVersionResource(std::string_view data);
