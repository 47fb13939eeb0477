#include "launcher/SessionUserInterface.h"

#include "common/ProductFacts.h"
#include "common/Utf8.h"
#include "platform/Errors.h"
#include "platform/EventLog.h"
#include "platform/StandardError.h"
#include "platform/WinConstants.h"
#include "platform/WindowStation.h"

namespace servicelauncher {

TSessionUserInterface::TSessionUserInterface(IUserInterface& dialogs, IWindowStation& station, IEventLog& eventLog,
                                             IStandardError& standardError)
    : Dialogs_(dialogs), Station_(station), EventLog_(eventLog), StandardError_(standardError) {}

void TSessionUserInterface::ShowError(std::wstring_view caption, std::wstring_view text) {
  if (SomeoneWatches()) {
    Dialogs_.ShowError(caption, text);
  } else {
    ReportUnattended(text);
  }
}

std::optional<std::wstring> TSessionUserInterface::Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                          std::wstring_view defaultAnswer) {
  if (!SomeoneWatches()) {
    return std::nullopt;  // as Cancel
  }
  return Dialogs_.Prompt(caption, prompt, defaultAnswer);
}

void TSessionUserInterface::ProcessMessages() { Dialogs_.ProcessMessages(); }

bool TSessionUserInterface::SomeoneWatches() {
  if (!Watched_) {
    Watched_ = Station_.StartupShowCommand() != SW_HIDE && StationIsVisible();
  }
  return *Watched_;
}

bool TSessionUserInterface::StationIsVisible() {
  const bool visible = [this] {
    try {
      return Station_.IsVisible();
    } catch (const EOSError&) {
      return true;  // unable to tell: as before anyone asked
    }
  }();
  // Session 0's station says it is visible, yet nobody sees it.
  try {
    return visible && Station_.SessionId() != 0;
  } catch (const EOSError&) {
    return visible;  // the flags alone decide
  }
}

void TSessionUserInterface::ReportUnattended(std::wstring_view text) {
  // A failure here has nowhere left to be reported; each way out is tried on
  // its own, so that a log refusing the event still leaves standard error.
  try {
    const EventSource source = EventLog_.RegisterSource(EventSourceName);
    EventLog_.ReportError(source, ErrorTextEventId, text);
  } catch (const EOSError&) {  // NOLINT(bugprone-empty-catch): nowhere left to report it
    // Standard error is still tried.
  }
  try {
    if (StandardError_.IsRedirected()) {
      StandardError_.Write(Utf8(text) + "\r\n");
    }
  } catch (const EOSError&) {  // NOLINT(bugprone-empty-catch): nowhere left to report it
    // The reader has gone; the run ends as it would have anyway.
  }
}

}  // namespace servicelauncher
