// Answers the launcher's dialogs as a user would, through Win32 messages, and
// records what each showed.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "platform/win32/WinApi.h"
#include "tests/e2e/LauncherRun.h"

namespace servicelauncher {

class DialogDriver {
 public:
  // One reply per prompt, in order; a prompt beyond them gets OK unchanged.
  explicit DialogDriver(std::vector<PromptReply> replies) : Replies_(std::move(replies)) {}

  // Records the window in seen and answers it: the prompt with the next
  // reply, the error box with OK; any other window is closed so that the run
  // can end. False when the window could not be told yet: a dialog whose
  // caption did not come back in time (a loaded machine, a dialog still being
  // made) is asked again on the next poll rather than taken for a stranger.
  [[nodiscard]] bool Handle(HWND window, std::vector<SeenDialog>& seen);

 private:
  // Polls (5 s at the least) before a dialog without a caption counts as a stranger.
  static constexpr int MaxCaptionReads = 100;
  std::map<HWND, int> Unreadable_;
  std::vector<PromptReply> Replies_;
  std::size_t NextReply_ = 0;
};

}  // namespace servicelauncher
