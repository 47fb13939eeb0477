// Reading a file or a pipe to its end.
#pragma once

#include <string>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// Every byte the handle has left, read until ReadFile fails or gives none:
// the end of a file, or of a pipe once its last writer has closed it. Empty
// for a handle that cannot be read.
[[nodiscard]] inline std::string ReadToEnd(HANDLE handle) {
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(handle, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

}  // namespace servicelauncher
