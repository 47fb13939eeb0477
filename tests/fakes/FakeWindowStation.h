// A window station that is visible or not, in the session the test says,
// started with the show command the test says. Its queries fail as
// InjectedFailures is told, by the names "IsVisible" and "SessionId".
#pragma once

#include <cstdint>
#include <optional>

#include "platform/WindowStation.h"
#include "tests/fakes/InjectedFailures.h"

namespace servicelauncher {

class FakeWindowStation final : public IWindowStation, public InjectedFailures {
 public:
  [[nodiscard]] bool IsVisible() override {
    ++Queries;
    MaybeFail("IsVisible");
    return Visible;
  }

  [[nodiscard]] std::uint32_t SessionId() override {
    ++SessionQueries;
    MaybeFail("SessionId");
    return Session;
  }

  [[nodiscard]] std::optional<std::uint32_t> StartupShowCommand() noexcept override {
    ++ShowCommandQueries;
    return ShowCommand;
  }

  bool Visible = true;
  std::uint32_t Session = 1;
  // Nothing: the starter left the show command to the program.
  std::optional<std::uint32_t> ShowCommand;
  int Queries = 0;
  int SessionQueries = 0;
  int ShowCommandQueries = 0;
};

}  // namespace servicelauncher
