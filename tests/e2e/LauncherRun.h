// Runs ServiceLauncher.exe as a user would and answers its dialogs through
// Win32 messages, recording everything it showed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servicelauncher {

enum class DialogKind {
  Prompt,    // the port prompt, captioned "Failure connect to service"
  ErrorBox,  // the error box, captioned "Servicelauncher"
  Other      // any other window; closed so that the run can end
};

struct SeenDialog {
  DialogKind Kind = DialogKind::Other;
  std::wstring Caption;
  std::wstring ClassName;
  // The prompt's question, or the error box's message.
  std::wstring Text;
  // The prompt's answer as first shown.
  std::wstring DefaultAnswer;
  // The prompt's answer as it stood when OK or Cancel was pressed.
  std::wstring Answer;
  // The error box shows the system's error icon; not known when the icon
  // could not be read from the other process.
  std::optional<bool> ErrorIcon;
  std::uint64_t Tick = 0;  // GetTickCount64 when first seen
};

// How to answer one prompt: optionally type a text, then press OK or Cancel,
// with a click or with the key that stands for it (Enter, Esc).
struct PromptReply {
  std::optional<std::wstring> Typed{};
  bool Cancel = false;
  bool ByKey = false;
};

struct LaunchOptions {
  std::vector<std::wstring> Args{};
  // The command line after the program's path, exactly as given; Args is
  // ignored when set. For quoting that JoinCommandLine would never produce.
  std::optional<std::wstring> RawArgs{};
  // The launcher's "AppData"; not set at all when empty.
  std::optional<std::wstring> AppData{};
  // The launcher's current folder; ours when empty.
  std::wstring WorkingFolder{};
  // One reply per prompt, in order; a prompt beyond them gets OK unchanged.
  std::vector<PromptReply> PromptReplies{};
  std::uint32_t TimeoutMs = 60000;
  // The launcher's "station\\desktop"; ours when not set.
  std::optional<std::wstring> Desktop{};
  // Standard error goes to a pipe that the run reads; none is given otherwise.
  bool CaptureStandardError = false;
  // STARTF_USESHOWWINDOW with this show command (SW_HIDE, as an installer's
  // hidden run asks); the launcher's own choice when not set.
  std::optional<std::uint16_t> ShowCommand{};
};

struct LauncherRun {
  bool Finished = false;  // false: timed out and ended by force
  std::uint32_t ExitCode = 0;
  std::uint64_t StartTick = 0;  // just before the process was created
  std::uint64_t EndTick = 0;    // when its end was seen
  std::vector<SeenDialog> Dialogs;
  // What the launcher wrote to standard error, when it was captured.
  std::string StandardError;
  // The largest of the process's peak working set and peak commit, as last
  // read while it ran (every poll); 0 where the system would not say.
  std::uint64_t PeakMemoryBytes = 0;
};

[[nodiscard]] LauncherRun RunLauncher(const LaunchOptions& options);

// The error box text for an OS error: "System Error.  Code: N." and the
// system's own description of N, trimmed, with a full stop.
[[nodiscard]] std::wstring ExpectedOsErrorText(std::uint32_t errorCode);

}  // namespace servicelauncher
