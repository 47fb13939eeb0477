// The process environment.
#pragma once

#include <string>
#include <string_view>

namespace servicelauncher {

class IEnvironment {
 public:
  IEnvironment() = default;
  IEnvironment(const IEnvironment&) = delete;
  IEnvironment& operator=(const IEnvironment&) = delete;
  virtual ~IEnvironment() = default;

  // GetEnvironmentVariableW; the empty string when the variable is not set.
  [[nodiscard]] virtual std::wstring Variable(std::wstring_view name) = 0;
};

}  // namespace servicelauncher
