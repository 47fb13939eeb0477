// An environment of the variables a test sets.
#pragma once

#include <map>
#include <string>

#include "platform/Environment.h"

namespace servicelauncher {

class FakeEnvironment final : public IEnvironment {
 public:
  [[nodiscard]] std::wstring Variable(std::wstring_view name) override {
    const auto found = Variables.find(std::wstring(name));
    return found == Variables.end() ? std::wstring() : found->second;
  }

  std::map<std::wstring, std::wstring> Variables;
};

}  // namespace servicelauncher
