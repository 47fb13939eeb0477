// What the user sees, or, where nobody can see it, where it goes instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UserInterface.h"

namespace servicelauncher {

class IEventLog;
class IStandardError;
class IWindowStation;

// The one message of the exe's message table (launcher/EventMessages.mc),
// which is just its insertion string: the error text itself.
inline constexpr std::uint32_t ErrorTextEventId = 1;

// Where the process's window station is visible, the dialogs themselves.
// A run nobody watches gets none: in a station that is not visible (a
// service, a job running as SYSTEM, a scheduled task with nobody logged on),
// in session 0, which nobody has seen since Vista whatever its station's
// flags say, or started hidden (an installer's hidden run, SW_HIDE), whose
// box may come up hidden as its starter asked. There a dialog would wait for
// ever for an answer nobody can give, and whoever started the run would wait
// with it. So the prompt is answered as Cancel answers it, and the error
// box's text goes, unchanged, to the Application event log and, when the
// caller redirected it, to standard error as UTF-8 followed by CR LF.
class TSessionUserInterface final : public IUserInterface {
 public:
  TSessionUserInterface(IUserInterface& dialogs, IWindowStation& station, IEventLog& eventLog,
                        IStandardError& standardError);

  void ShowError(std::wstring_view caption, std::wstring_view text) override;
  [[nodiscard]] std::optional<std::wstring> Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                   std::wstring_view defaultAnswer) override;
  // The thread's queue is pumped whether anyone sees it or not.
  void ProcessMessages() override;

 private:
  // Asked once, when the first dialog is due. A hidden start or session 0 is
  // never watched, whatever the station's flags say. A station whose flags
  // cannot be read counts as visible, as it did before anyone asked; a
  // session that cannot be read leaves the flags to decide.
  [[nodiscard]] bool SomeoneWatches();
  [[nodiscard]] bool StationIsVisible();
  void ReportUnattended(std::wstring_view text);

  IUserInterface& Dialogs_;
  IWindowStation& Station_;
  IEventLog& EventLog_;
  IStandardError& StandardError_;
  std::optional<bool> Watched_;
};

}  // namespace servicelauncher
