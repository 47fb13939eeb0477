/*
 * Runs the launcher against fakes, once without parameters and once with -r, to pin what happens
 * before the service manager is reached. A hook on the fake service calls records the folders
 * created so far, which turns the order of two separate fakes into something a test can compare.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Constants.h"
#include "tests/unit/SimulatedLauncher.h"

namespace servicelauncher {

namespace {

// Every start makes the per-user folder, and makes it before the dispatch
// asks anything of the service manager.
TEST(RunProgramTest, MakesThePerUserFolderFirstWithOrWithoutASwitch) {
  for (const auto& params : {Args{}, Args{L"-r"}}) {
    SimulatedLauncher launcher({.State = SERVICE_STOPPED});
    launcher.Environment.Variables[L"AppData"] = L"C:\\Roaming";
    launcher.Files.Folders = {L"C:", L"C:\\Roaming"};
    // Stays empty until a service call arrives, so a run without calls differs from a call made
    // before any folder existed.
    std::optional<std::vector<std::wstring>> createdByFirstCall;
    launcher.Services.OnCall = [&] {
      if (!createdByFirstCall) {
        createdByFirstCall = launcher.Files.Created;
      }
    };
    launcher.Run(params);

    const std::vector<std::wstring> userFolder = {L"C:\\Roaming\\Norvane", L"C:\\Roaming\\Norvane\\Glyphtag.NET"};
    EXPECT_EQ(launcher.Files.Created, userFolder);
    EXPECT_EQ(AppDataDir, L"C:\\Roaming\\Norvane\\Glyphtag.NET\\");
    if (params.empty()) {
      EXPECT_TRUE(launcher.Services.Calls.empty());
    } else {
      EXPECT_EQ(createdByFirstCall, userFolder);
      EXPECT_EQ(launcher.Starts(), std::vector<Args>{{L"51481"}});
    }
  }
}

}  // namespace

}  // namespace servicelauncher
