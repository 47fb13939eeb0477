// A clean machine for each case: the stand-in installed under the product's
// service name on request and removed afterwards, the product's registry key
// cleared in both views, and a private "AppData" for the launcher.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/LauncherRun.h"
#include "tests/standin/StandInLog.h"
#include "tests/support/Product.h"
#include "tests/support/TestEnvironment.h"

namespace servicelauncher {

// Ticks of different processes and sleeps may disagree by this much: the
// tick count's granularity on Windows is 15.6 ms.
inline constexpr std::uint64_t TickSlackMs = 20;

// The longest any one run may take, its 21 polls and a prompt included.
// Generous: the machine is shared, and Wine slow to start processes.
inline constexpr std::uint64_t SlowestRunMs = 30000;

// The run ended by itself, with exit code 0, and showed no dialog.
[[nodiscard]] testing::AssertionResult FinishedWithoutDialog(const LauncherRun& run);
// The run ended by itself, with exit code 0, and showed one dialog: the error
// box, with its caption, the system's error icon and this text.
[[nodiscard]] testing::AssertionResult FinishedWithOneErrorBox(const LauncherRun& run, std::wstring_view text);

class CleanMachineFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the stand-in with these behaviour options (see StandInService.cpp).
  void InstallService(const std::vector<std::wstring>& behaviour = {});
  // Starts it with no argument and waits until it runs.
  void RunService();
  // Runs the launcher with our "AppData" unless the options name another.
  [[nodiscard]] LauncherRun Run(LaunchOptions options);
  // Runs the launcher with "AppData" not set at all.
  [[nodiscard]] LauncherRun RunWithoutAppData(const LaunchOptions& options);
  // Starts one launcher for each of these at the same moment, as Run would,
  // and drives each on a thread of its own; the results in the same order.
  [[nodiscard]] std::vector<LauncherRun> RunTogether(std::vector<LaunchOptions> runs);
  // Starts one launcher on a thread of its own, as Run would, for runs that
  // begin at moments the test picks; its result once it has ended. Events()
  // counts from the first of them since the last Run or RunTogether.
  [[nodiscard]] std::future<LauncherRun> Launch(LaunchOptions options);

  // What the stand-in logged since the launcher last started.
  [[nodiscard]] std::vector<StandInEvent> Events() const;
  // The start arguments of each start since then, without argv[0].
  [[nodiscard]] std::vector<std::vector<std::wstring>> Starts() const;
  // The control codes received since then.
  [[nodiscard]] std::vector<std::uint32_t> Controls() const;
  // The first of them of this kind (and with this first field, if given).
  [[nodiscard]] std::optional<StandInEvent> FirstEvent(std::string_view kind, std::wstring_view field = {}) const;

  [[nodiscard]] std::wstring AppData() const { return Scratch_ / L"AppData"; }
  [[nodiscard]] std::wstring UserFolder() const { return ProductFolderIn(AppData()); }
  [[nodiscard]] const ScratchFolder& Scratch() const { return Scratch_; }

 private:
  [[nodiscard]] std::wstring LogPath() const { return Scratch_ / L"service.log"; }
  // The options with our "AppData" unless they name another.
  [[nodiscard]] LaunchOptions WithOurAppData(LaunchOptions options) const;

  ScratchFolder Scratch_;
  std::size_t EventsBeforeRun_ = 0;
  bool Launched_ = false;
};

}  // namespace servicelauncher
