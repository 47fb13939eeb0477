#include "tests/e2e/CleanMachineFixture.h"

#include <algorithm>
#include <future>
#include <iostream>
#include <string>
#include <utility>

#include "platform/win32/RaiseLastOSError.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr DWORD ServiceTimeoutMs = 15000;

// Both views, because tests write to either: a value left in one would reach the next test.
void ClearRegistry() {
  DeleteProductKey(RegistryView::Native);
  DeleteProductKey(RegistryView::Redirected);
}

// Checks Finished first, so a run ended by force is reported as a time-out, whatever its exit
// code.
[[nodiscard]] testing::AssertionResult FinishedWithExitCodeZero(const LauncherRun& run) {
  if (!run.Finished) {
    return testing::AssertionFailure() << "still running at its time-out, ended by force";
  }
  if (run.ExitCode != 0) {
    return testing::AssertionFailure() << "exit code " << run.ExitCode;
  }
  return testing::AssertionSuccess();
}

}  // namespace

testing::AssertionResult FinishedWithoutDialog(const LauncherRun& run) {
  testing::AssertionResult finished = FinishedWithExitCodeZero(run);
  if (!finished) {
    return finished;
  }
  if (!run.Dialogs.empty()) {
    testing::AssertionResult failure = testing::AssertionFailure() << run.Dialogs.size() << " dialog(s) shown:";
    for (const SeenDialog& dialog : run.Dialogs) {
      failure << ' ' << testing::PrintToString(dialog.Caption) << ' ' << testing::PrintToString(dialog.Text);
    }
    return failure;
  }
  return testing::AssertionSuccess();
}

// Checks from the general to the particular, so the message names the first thing that differs:
// the number of dialogs, then the kind of box, its text and its icon.
testing::AssertionResult FinishedWithOneErrorBox(const LauncherRun& run, std::wstring_view text) {
  testing::AssertionResult finished = FinishedWithExitCodeZero(run);
  if (!finished) {
    return finished;
  }
  if (run.Dialogs.size() != 1) {
    return testing::AssertionFailure() << run.Dialogs.size() << " dialogs shown, not one";
  }
  const SeenDialog& box = run.Dialogs.front();
  if (box.Kind != DialogKind::ErrorBox || box.Caption != L"Servicelauncher" || box.ClassName != L"#32770") {
    return testing::AssertionFailure() << "not the error box: " << testing::PrintToString(box.Caption) << " of class "
                                       << testing::PrintToString(box.ClassName);
  }
  if (box.Text != text) {
    return testing::AssertionFailure() << "error box text " << testing::PrintToString(box.Text) << ", expected "
                                       << testing::PrintToString(std::wstring(text));
  }
  // ErrorIcon has three states: true passes, while false and unset both fail, with the message
  // telling them apart.
  if (box.ErrorIcon != std::optional<bool>(true)) {
    return testing::AssertionFailure() << "error box without the error icon"
                                       << (box.ErrorIcon ? "" : " (its icon could not be read)");
  }
  return testing::AssertionSuccess();
}

void CleanMachineFixture::SetUp() {
  // What a run that was cut short may have left behind.
  RemoveStandIn(ProductServiceName, ServiceTimeoutMs);
  ClearRegistry();
  // Fails if the folder already exists. A fatal failure here makes GoogleTest skip the test body,
  // but TearDown still runs.
  ASSERT_TRUE(CreateDirectoryW(AppData().c_str(), nullptr));
}

void CleanMachineFixture::TearDown() {
  RemoveStandIn(ProductServiceName, ServiceTimeoutMs);
  ClearRegistry();
  if (HasFailure()) {
    Scratch_.Keep();
    std::wcerr << L"Kept for inspection: " << Scratch_.Path() << L'\n';
  }
}

// The log path and options become part of the installed command line, so a start by the launcher
// uses them too. For example, {"--stop-ms", "1500"} gives the program, --log, the path, --stop-ms
// and 1500, in that order.
void CleanMachineFixture::InstallService(const std::vector<std::wstring>& behaviour) {
  std::vector<std::wstring> binaryPath = {StandInExe(), L"--log", LogPath()};
  binaryPath.insert(binaryPath.end(), behaviour.begin(), behaviour.end());
  InstallStandIn(ProductServiceName, JoinCommandLine(binaryPath));
}

void CleanMachineFixture::RunService() {
  StartStandIn(ProductServiceName, {});
  // A failed ASSERT returns from this method, not from the test that called it.
  ASSERT_TRUE(WaitForStandInState(ProductServiceName, SERVICE_RUNNING, ServiceTimeoutMs));
}

LaunchOptions CleanMachineFixture::WithOurAppData(LaunchOptions options) const {
  if (!options.AppData) {
    options.AppData = AppData();
  }
  return options;
}

LauncherRun CleanMachineFixture::Run(LaunchOptions options) {
  return RunWithoutAppData(WithOurAppData(std::move(options)));
}

LauncherRun CleanMachineFixture::RunWithoutAppData(const LaunchOptions& options) {
  EventsBeforeRun_ = ReadStandInLog(LogPath()).size();
  Launched_ = false;
  return RunLauncher(options);
}

std::vector<LauncherRun> CleanMachineFixture::RunTogether(std::vector<LaunchOptions> runs) {
  for (LaunchOptions& options : runs) {
    options = WithOurAppData(std::move(options));
  }
  EventsBeforeRun_ = ReadStandInLog(LogPath()).size();
  Launched_ = false;
  // The runs wait on one manual-reset event, set once all are under way (or
  // given up on after a minute, should starting a thread fail). Not std::latch:
  // without a futex, libstdc++ 12's atomic wait can miss its wake-up, and a
  // run that never starts hangs the suite (seen under qemu).
  const UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Declared before the futures, so it outlives them: a future from std::async waits for its
  // thread when destroyed, and that thread may still be using the handle.
  if (!go) {
    RaiseLastOSError();
  }
  std::vector<std::future<LauncherRun>> running;
  running.reserve(runs.size());
  for (const LaunchOptions& options : runs) {
    // Capturing by reference is sound because "runs" is not changed from here on and outlives the
    // futures.
    running.push_back(std::async(std::launch::async, [&go, &options] {
      WaitForSingleObject(go.get(), 60'000);
      return RunLauncher(options);
    }));
  }
  SetEvent(go.get());
  std::vector<LauncherRun> results;
  results.reserve(running.size());
  for (std::future<LauncherRun>& run : running) {
    // Collected in the order of the options, whichever run ends first; get() rethrows what its
    // thread threw.
    results.push_back(run.get());
  }
  return results;
}

std::future<LauncherRun> CleanMachineFixture::Launch(LaunchOptions options) {
  // The first Launch takes the count and sets the flag; later ones keep that count, so events of
  // overlapping runs stay in view. Run and RunTogether reset the flag.
  if (!std::exchange(Launched_, true)) {
    EventsBeforeRun_ = ReadStandInLog(LogPath()).size();
  }
  return std::async(std::launch::async,
                    [options = WithOurAppData(std::move(options))] { return RunLauncher(options); });
}

std::vector<StandInEvent> CleanMachineFixture::Events() const {
  std::vector<StandInEvent> events = ReadStandInLog(LogPath());
  // With 3 events counted before and 5 now, the last 2 remain. The min keeps the erase within
  // bounds should the log hold fewer than were counted.
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(EventsBeforeRun_, events.size())));
  return events;
}

std::vector<std::vector<std::wstring>> CleanMachineFixture::Starts() const {
  std::vector<std::vector<std::wstring>> starts;
  for (const StandInEvent& event : Events()) {
    if (event.Kind == "start") {
      EXPECT_FALSE(event.Fields.empty());
      // EXPECT does not stop the loop, so this test is still needed: begin() + 1 on an empty list
      // is undefined.
      if (!event.Fields.empty()) {
        // Own-process services get their name as argv[0].
        EXPECT_EQ(event.Fields.front(), ProductServiceName);
        starts.emplace_back(event.Fields.begin() + 1, event.Fields.end());
      }
    }
  }
  return starts;
}

std::vector<std::uint32_t> CleanMachineFixture::Controls() const {
  std::vector<std::uint32_t> controls;
  for (const StandInEvent& event : Events()) {
    if (event.Kind == "control" && !event.Fields.empty()) {
      controls.push_back(static_cast<std::uint32_t>(std::stoul(event.Fields.front())));
    }
  }
  return controls;
}

std::optional<StandInEvent> CleanMachineFixture::FirstEvent(std::string_view kind, std::wstring_view field) const {
  // The loop keeps the temporary list alive until it ends, so the match can be moved out of it. An
  // empty field matches by kind alone, even an event without fields.
  for (StandInEvent& event : Events()) {
    if (event.Kind == kind && (field.empty() || (!event.Fields.empty() && event.Fields.front() == field))) {
      return std::move(event);
    }
  }
  return std::nullopt;
}

}  // namespace servicelauncher
