// The launcher wired to fakes: a simulated service on a fake clock, a
// registry, and a user who answers the prompt from a script.
#pragma once

#include <string>
#include <vector>

#include "launcher/Application.h"
#include "launcher/uDM.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeRegistry.h"
#include "tests/fakes/FakeServiceApi.h"
#include "tests/fakes/FakeUserInterface.h"

struct SimulatedLauncher {
  explicit SimulatedLauncher(FakeServiceApi::Behaviour behaviour = {}) : Services(Clock, behaviour) {}

  [[nodiscard]] TPlatform Platform() { return {Services, Registry, Clock, UserInterface}; }

  // Runs the program's dispatch with these parameters after the program path.
  void Run(std::vector<std::wstring> params) {
    params.insert(params.begin(), L"C:\\Program Files\\Glyphtag\\ServiceLauncher.exe");
    TApplication application(UserInterface, params.front());
    application.CreateDataModule<TDM>(Platform(), params);
    application.Run();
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
};

using Args = std::vector<std::wstring>;
