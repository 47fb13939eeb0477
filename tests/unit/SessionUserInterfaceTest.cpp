#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "launcher/SessionUserInterface.h"
#include "tests/fakes/FakeEventLog.h"
#include "tests/fakes/FakeStandardError.h"
#include "tests/fakes/FakeWindowStation.h"
#include "tests/support/TestWinConstants.h"
#include "tests/unit/SimulatedLauncher.h"

namespace servicelauncher {

namespace {

constexpr wchar_t NotInstalledText[] =
    L"System Error.  Code: 1060.\r\nThe specified service does not exist as an installed service.";
constexpr char NotInstalledBytes[] =
    "System Error.  Code: 1060.\r\nThe specified service does not exist as an installed service.\r\n";

// The launcher wired as main.cpp wires it: its dialogs go through the
// session's choice to the fake dialogs, or to the log and standard error.
struct SessionFixture : SimulatedLauncher {
  explicit SessionFixture(FakeServiceApi::Behaviour behaviour = {}, bool visible = true,
                          bool standardErrorRedirected = false)
      : SimulatedLauncher(behaviour) {
    Station.Visible = visible;
    StandardError.Redirected = standardErrorRedirected;
  }

  void Run(std::vector<std::wstring> params) { RunShowing(Session, std::move(params)); }

  FakeWindowStation Station;
  FakeEventLog EventLog;
  FakeStandardError StandardError;
  TSessionUserInterface Session{UserInterface, Station, EventLog, StandardError};
};

// A run someone can see is what it always was, even with standard error
// redirected: the box and the prompt, nothing logged, nothing written.
TEST(SessionUserInterfaceTest, OnAVisibleStationTheDialogsShowAndNothingIsLogged) {
  SessionFixture launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100}, true, true);
  launcher.UserInterface.Answer = L"9000";
  launcher.Services.FailCall("Start", ERROR_SERVICE_DOES_NOT_EXIST, 1);
  launcher.Run({L"-r"});

  EXPECT_EQ(launcher.UserInterface.Prompts.size(), 1U);
  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {L"9000"}}));
  ASSERT_EQ(launcher.UserInterface.Errors.size(), 1U);
  EXPECT_EQ(launcher.UserInterface.Errors[0].Caption, L"Servicelauncher");
  EXPECT_TRUE(launcher.EventLog.Errors.empty());
  EXPECT_TRUE(launcher.StandardError.Written.empty());
  EXPECT_EQ(launcher.Station.Queries, 1);
}

// Nobody can answer the prompt: it takes its default as Cancel does, and the
// service is started once more on 51481.
TEST(SessionUserInterfaceTest, OnAHiddenStationThePromptIsAnsweredAsCancelWithoutADialog) {
  SessionFixture launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100}, false);
  launcher.UserInterface.Answer = L"9000";
  launcher.Run({L"-r"});

  EXPECT_TRUE(launcher.UserInterface.Prompts.empty());
  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {L"51481"}}));
  EXPECT_TRUE(launcher.UserInterface.Errors.empty());
  EXPECT_TRUE(launcher.EventLog.Errors.empty());
}

TEST(SessionUserInterfaceTest, OnAHiddenStationTheErrorTextGoesToTheEventLogAndRedirectedStandardError) {
  for (const bool redirected : {true, false}) {
    SessionFixture launcher({.Installed = false}, false, redirected);
    launcher.Run({L"-r"});

    EXPECT_TRUE(launcher.UserInterface.Errors.empty()) << redirected;
    ASSERT_EQ(launcher.EventLog.Errors.size(), 1U) << redirected;
    EXPECT_EQ(launcher.EventLog.Errors[0].Source, L"Glyphtag.NET ServiceLauncher") << redirected;
    EXPECT_EQ(launcher.EventLog.Errors[0].EventId, 1U) << redirected;
    EXPECT_EQ(launcher.EventLog.Errors[0].Text, NotInstalledText) << redirected;
    EXPECT_EQ(launcher.EventLog.OpenHandles(), 0) << redirected;
    EXPECT_EQ(launcher.StandardError.Written, redirected ? NotInstalledBytes : "") << redirected;
  }
}

TEST(SessionUserInterfaceTest, OneWayOutFailingLeavesTheOtherAndRaisesNothing) {
  struct FailureCase {
    const char* Name = nullptr;
    bool RegisterFails = false;
    bool ReportFails = false;
    bool WriteFails = false;
    std::size_t Events = 0;
    std::string Written;
  };
  for (const auto& [name, registerFails, reportFails, writeFails, events, written] : {
           FailureCase{"source refused", true, false, false, 0, NotInstalledBytes},
           FailureCase{"event refused", false, true, false, 0, NotInstalledBytes},
           FailureCase{"pipe closed", false, false, true, 1, ""},
       }) {
    SessionFixture launcher({}, false, true);
    if (registerFails) {
      launcher.EventLog.FailEveryCall("RegisterSource", ERROR_ACCESS_DENIED);
    }
    if (reportFails) {
      launcher.EventLog.FailEveryCall("ReportError", ERROR_ACCESS_DENIED);
    }
    if (writeFails) {
      launcher.StandardError.FailEveryCall("Write", ERROR_NO_DATA);
    }

    EXPECT_NO_THROW(launcher.Session.ShowError(L"Servicelauncher", NotInstalledText)) << name;
    EXPECT_EQ(launcher.EventLog.Errors.size(), events) << name;
    EXPECT_EQ(launcher.EventLog.OpenHandles(), 0) << name;
    EXPECT_EQ(launcher.StandardError.Written, written) << name;
  }
}

// Unable to tell, the launcher does what it always did; it asks only once.
TEST(SessionUserInterfaceTest, AStationWhoseFlagsCannotBeReadCountsAsVisible) {
  SessionFixture launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100}, false, true);
  launcher.Station.FailEveryCall("IsVisible", ERROR_ACCESS_DENIED);
  launcher.Services.FailCall("Start", ERROR_ACCESS_DENIED, 1);
  launcher.Run({L"-r"});

  EXPECT_EQ(launcher.UserInterface.Prompts.size(), 1U);
  EXPECT_EQ(launcher.UserInterface.Errors.size(), 1U);
  EXPECT_TRUE(launcher.EventLog.Errors.empty());
  EXPECT_EQ(launcher.Station.Queries, 1);
}

// What decides whether anyone watches a run, and whether someone does.
struct WatchCase {
  const char* Name = nullptr;
  bool Visible = true;
  std::uint32_t Session = 1;
  bool SessionQueryFails = false;
  std::optional<std::uint32_t> ShowCommand{};
  bool Attended = false;
};

// A -r run whose second start fails, so that it has a prompt and an error to
// show: watched, both dialogs show; unwatched, the prompt takes its default
// and the error goes to the event log and standard error. Each question about
// the station is asked once at most.
void ExpectRunWatchedAsSaid(const WatchCase& watch) {
  SessionFixture launcher({.State = SERVICE_STOPPED, .ExitsAfter = 100}, watch.Visible, true);
  launcher.Station.Session = watch.Session;
  if (watch.SessionQueryFails) {
    launcher.Station.FailEveryCall("SessionId", ERROR_ACCESS_DENIED);
  }
  launcher.Station.ShowCommand = watch.ShowCommand;
  launcher.UserInterface.Answer = L"9000";
  launcher.Services.FailCall("Start", ERROR_SERVICE_DOES_NOT_EXIST, 1);
  launcher.Run({L"-r"});

  const bool attended = watch.Attended;
  EXPECT_EQ(launcher.UserInterface.Prompts.size(), attended ? 1U : 0U) << watch.Name;
  EXPECT_EQ(launcher.Starts(), (std::vector<Args>{{L"51481"}, {attended ? L"9000" : L"51481"}})) << watch.Name;
  EXPECT_EQ(launcher.UserInterface.Errors.size(), attended ? 1U : 0U) << watch.Name;
  EXPECT_EQ(launcher.EventLog.Errors.size(), attended ? 0U : 1U) << watch.Name;
  EXPECT_EQ(launcher.StandardError.Written, attended ? "" : "System Error.  Code: 1060.\r\nInjected failure.\r\n")
      << watch.Name;
  EXPECT_LE(launcher.Station.SessionQueries, 1) << watch.Name;
  EXPECT_EQ(launcher.Station.ShowCommandQueries, 1) << watch.Name;
}

// Session 0's station calls itself visible, yet nobody sees it: the run there
// is unattended. Another session, or one that cannot be read, leaves the
// station's flags to decide.
TEST(SessionUserInterfaceTest, SessionZeroIsUnattendedWhateverItsStationSays) {
  struct SessionCase {
    const char* Name = nullptr;
    bool Visible = true;
    std::uint32_t Session = 0;
    bool SessionQueryFails = false;
    bool Attended = false;
  };
  for (const auto& [name, visible, session, sessionQueryFails, attended] : {
           SessionCase{"session 0, visible station", true, 0, false, false},
           SessionCase{"session 0, hidden station", false, 0, false, false},
           SessionCase{"user's session, visible station", true, 1, false, true},
           SessionCase{"session unreadable, visible station", true, 0, true, true},
           SessionCase{"session unreadable, hidden station", false, 0, true, false},
       }) {
    ExpectRunWatchedAsSaid({.Name = name,
                            .Visible = visible,
                            .Session = session,
                            .SessionQueryFails = sessionQueryFails,
                            .Attended = attended});
  }
}

// A starter that asked for SW_HIDE watches no window: whatever the station
// says, the run is unattended, its box never comes up hidden to wait for
// ever. Any other show command, or none, leaves the station to decide: a
// person who starts it minimised, or lets it show as it would by default,
// still gets its dialogs.
TEST(SessionUserInterfaceTest, AHiddenStartIsUnattendedWhateverTheStationSays) {
  struct ShowCase {
    const char* Name = nullptr;
    std::optional<std::uint32_t> ShowCommand;
    bool Visible = true;
    bool Attended = false;
  };
  for (const auto& [name, showCommand, visible, attended] : {
           ShowCase{"SW_HIDE, visible station", SW_HIDE, true, false},
           ShowCase{"SW_HIDE, hidden station", SW_HIDE, false, false},
           ShowCase{"no show command, visible station", std::nullopt, true, true},
           ShowCase{"SW_SHOWNORMAL, visible station", SW_SHOWNORMAL, true, true},
           ShowCase{"SW_MINIMIZE, visible station", SW_MINIMIZE, true, true},
           ShowCase{"SW_SHOWMINNOACTIVE, visible station", SW_SHOWMINNOACTIVE, true, true},
           ShowCase{"SW_SHOWDEFAULT, visible station", SW_SHOWDEFAULT, true, true},
           ShowCase{"SW_SHOWNORMAL, hidden station", SW_SHOWNORMAL, false, false},
       }) {
    ExpectRunWatchedAsSaid({.Name = name, .Visible = visible, .ShowCommand = showCommand, .Attended = attended});
  }
}

// Runs that show nothing never ask.
TEST(SessionUserInterfaceTest, ARunThatShowsNothingDoesNotAskAboutTheStation) {
  SessionFixture launcher({.State = SERVICE_RUNNING});
  launcher.Run({L"-r", L"-a"});
  EXPECT_EQ(launcher.Station.Queries, 0);
  EXPECT_EQ(launcher.Station.SessionQueries, 0);
  EXPECT_EQ(launcher.Station.ShowCommandQueries, 0);
}

}  // namespace

}  // namespace servicelauncher
