// The launcher wired to fakes: a simulated service on a fake clock, a
// registry, a user who answers the prompt from a script, and a file system
// and environment for the start-up's per-user folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher/Program.h"
#include "launcher/uDM.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeEnvironment.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeMutexApi.h"
#include "tests/fakes/FakeRegistry.h"
#include "tests/fakes/FakeServiceApi.h"
#include "tests/fakes/FakeUserInterface.h"

namespace servicelauncher {

struct SimulatedLauncher {
  explicit SimulatedLauncher(FakeServiceApi::Behaviour behaviour = {}) : Services(Clock, behaviour) {}

  [[nodiscard]] TPlatform Platform() { return PlatformShowing(UserInterface); }

  // Runs the program with these parameters after the program path.
  void Run(std::vector<std::wstring> params) { RunShowing(UserInterface, std::move(params)); }

  // As Run, with the dialogs going through userInterface (which may pass
  // them on to UserInterface).
  void RunShowing(IUserInterface& userInterface, std::vector<std::wstring> params) {
    const std::wstring exePath = L"C:\\Program Files\\Glyphtag\\ServiceLauncher.exe";
    params.insert(params.begin(), exePath);
    RunProgram(PlatformShowing(userInterface), exePath, std::move(params));
  }

  // The fakes, with the dialogs going through userInterface.
  [[nodiscard]] TPlatform PlatformShowing(IUserInterface& userInterface) {
    return {.Environment = Environment,
            .FileSystem = Files,
            .Services = Services,
            .Registry = Registry,
            .Clock = Clock,
            .UserInterface = userInterface,
            .Mutexes = Mutexes};
  }

  [[nodiscard]] std::vector<std::vector<std::wstring>> Starts() const {
    std::vector<std::vector<std::wstring>> starts;
    for (const auto& call : Services.CallsNamed("Start")) {
      starts.push_back(call.Arguments);
    }
    return starts;
  }
  [[nodiscard]] std::size_t Stops() const { return Services.CallsNamed("Control").size(); }
  [[nodiscard]] std::size_t Queries() const { return Services.CallsNamed("Query").size(); }

  FakeClock Clock;
  FakeServiceApi Services;
  FakeRegistry Registry;
  FakeUserInterface UserInterface;
  FakeEnvironment Environment;
  FakeFileSystem Files;
  FakeMutexApi Mutexes;
};

using Args = std::vector<std::wstring>;

}  // namespace servicelauncher
