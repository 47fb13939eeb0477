// The process's standard error, which a GUI program has only when whoever
// started it redirected it.
#pragma once

#include <string_view>

namespace servicelauncher {

class IStandardError {
 public:
  IStandardError() = default;
  IStandardError(const IStandardError&) = delete;
  IStandardError& operator=(const IStandardError&) = delete;
  virtual ~IStandardError() = default;

  // GetStdHandle(STD_ERROR_HANDLE) gives a handle, neither null nor invalid.
  [[nodiscard]] virtual bool IsRedirected() = 0;
  // WriteFile of these bytes to it. Raises EOSError on failure (a pipe whose
  // reader has gone, for instance).
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace servicelauncher
