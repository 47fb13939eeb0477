#include "tests/e2e/LauncherRun.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

// After <windows.h>, whose types it uses.
#include <psapi.h>

#include "tests/e2e/TestEnvironment.h"
#include "tests/standin/StandInControl.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr wchar_t PromptCaption[] = L"Failure connect to service";
constexpr wchar_t ErrorBoxCaption[] = L"Servicelauncher";
constexpr wchar_t DialogClass[] = L"#32770";
constexpr DWORD PollMs = 50;
constexpr UINT MessageTimeoutMs = 5000;

[[nodiscard]] std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

// WM_GETTEXT, which the system copies across processes; GetWindowTextW would
// give only an edit's creation text there.
[[nodiscard]] std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs, &length)) {
    return {};
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           MessageTimeoutMs, &copied)) {
    return {};
  }
  text.resize(std::min<std::size_t>(copied, length));
  return text;
}

struct ChildSearch {
  std::wstring_view ClassName;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
  auto& search = *reinterpret_cast<ChildSearch*>(context);
  const std::wstring className = ClassOf(child);
  if (CompareStringOrdinal(className.data(), static_cast<int>(className.size()), search.ClassName.data(),
                           static_cast<int>(search.ClassName.size()), TRUE) == CSTR_EQUAL) {
    search.Found.push_back(child);
  }
  return TRUE;
}

[[nodiscard]] std::vector<HWND> ChildrenOf(HWND parent, std::wstring_view className) {
  ChildSearch search{className, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

[[nodiscard]] bool IsIconStatic(HWND control) {
  return (static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)) & SS_TYPEMASK) == SS_ICON;
}

// The first static control that shows text rather than an icon.
[[nodiscard]] std::wstring StaticText(HWND dialog) {
  for (const HWND label : ChildrenOf(dialog, L"Static")) {
    if (!IsIconStatic(label)) {
      if (std::wstring text = TextOf(label); !text.empty()) {
        return text;
      }
    }
  }
  return {};
}

using Pixels = std::vector<COLORREF>;

// What a w by h area of a device context shows, top row first.
[[nodiscard]] Pixels ReadPixels(HDC source, int x, int y, int w, int h) {
  const UniqueHDc memory(CreateCompatibleDC(source));
  const UniqueHBitmap bitmap(CreateCompatibleBitmap(source, w, h));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, w, h, source, x, y, SRCCOPY);
  SelectObject(memory.get(), previous);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = w;
  format.bmiHeader.biHeight = -h;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  Pixels pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(h), pixels.data(), &format, DIB_RGB_COLORS);
  return pixels;
}

// A system icon drawn at the top left of a w by h area of one colour.
[[nodiscard]] Pixels RenderIcon(const wchar_t* icon, COLORREF background, int w, int h) {
  const UniqueScreenDc screen(GetDC(nullptr));
  const UniqueHDc memory(CreateCompatibleDC(screen.get()));
  const UniqueHBitmap bitmap(CreateCompatibleBitmap(screen.get(), w, h));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  {
    const UniqueHBrush brush(CreateSolidBrush(background));
    const RECT area{0, 0, w, h};
    FillRect(memory.get(), &area, brush.get());
  }
  DrawIconEx(memory.get(), 0, 0, LoadIconW(nullptr, icon), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
  Pixels pixels = ReadPixels(memory.get(), 0, 0, w, h);
  // The bitmap leaves the context before either is deleted.
  SelectObject(memory.get(), previous);
  return pixels;
}

[[nodiscard]] unsigned long Distance(const Pixels& a, const Pixels& b) {
  unsigned long distance = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int left = static_cast<int>((a[i] >> shift) & 0xFF);
      const int right = static_cast<int>((b[i] >> shift) & 0xFF);
      distance += static_cast<unsigned long>(left > right ? left - right : right - left);
    }
  }
  return distance;
}

// Compares what the icon control shows on the screen with each of the system
// icons a message box can show; true when the error icon is the closest.
[[nodiscard]] std::optional<bool> ShowsErrorIconOnScreen(HWND icon) {
  RECT bounds{};
  GetWindowRect(icon, &bounds);
  const int w = bounds.right - bounds.left;
  const int h = bounds.bottom - bounds.top;
  if (w <= 0 || h <= 0) {
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 20; ++attempt) {
    RedrawWindow(icon, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Pixels shown = ReadPixels(UniqueScreenDc(GetDC(nullptr)).get(), bounds.left, bounds.top, w, h);
    // Not painted yet while it is all one colour.
    if (std::ranges::count(shown, shown.front()) != static_cast<std::ptrdiff_t>(shown.size())) {
      const wchar_t* const candidates[] = {IDI_ERROR, IDI_WARNING, IDI_INFORMATION, IDI_QUESTION};
      const wchar_t* closest = nullptr;
      unsigned long best = ~0UL;
      for (const wchar_t* candidate : candidates) {
        const unsigned long distance = Distance(shown, RenderIcon(candidate, shown.front(), w, h));
        if (distance < best) {
          best = distance;
          closest = candidate;
        }
      }
      return closest == IDI_ERROR;
    }
    Sleep(PollMs);
  }
  return std::nullopt;
}

[[nodiscard]] std::optional<bool> ShowsErrorIcon(HWND box) {
  for (const HWND icon : ChildrenOf(box, L"Static")) {
    if (IsIconStatic(icon)) {
      DWORD_PTR shown = 0;
      if (!SendMessageTimeoutW(icon, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs, &shown) || shown == 0) {
        return std::nullopt;
      }
      // Windows shares system icons between processes, so the handle tells;
      // Wine keeps icons per process, so there only the screen can.
      if (reinterpret_cast<HICON>(shown) == LoadIconW(nullptr, IDI_ERROR)) {
        return true;
      }
      return ShowsErrorIconOnScreen(icon);
    }
  }
  return false;
}

// BM_CLICK as a mouse click would. Posted: the launcher may end before it
// could answer a sent message. Should the dialog not take the click (a
// button of an inactive dialog may ignore it on Windows), the command itself.
void Press(HWND dialog, int buttonId) {
  const HWND button = GetDlgItem(dialog, buttonId);
  if (button != nullptr) {
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  // An ended dialog is hidden at once but may take a while to go away: Wine
  // waits up to 2 s for a window manager that Xvfb does not have.
  for (int i = 0; i < 40 && IsWindowVisible(dialog); ++i) {
    Sleep(PollMs);
  }
  if (IsWindowVisible(dialog)) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
}

// A key pressed and released in a control of a dialog, as the keyboard would
// deliver it to the control that has the focus: the dialog's own message
// loop turns Enter into OK and Esc into Cancel. Nothing else is tried: a
// dialog that ignores the key stays, and the run times out.
void PressKey(HWND control, WPARAM key) {
  const UINT scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageW(control, WM_KEYDOWN, key, static_cast<LPARAM>(1U | (scanCode << 16U)));
  PostMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(1U | (scanCode << 16U) | (3U << 30U)));
}

struct WindowSearch {
  DWORD ProcessId;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.ProcessId && IsWindowVisible(window)) {
    search.Found.push_back(window);
  }
  return TRUE;
}

// The process's peak memory. Read while the process runs: Wine answers from
// the Unix process, which is gone once it has ended.
[[nodiscard]] std::uint64_t PeakMemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
    return 0;
  }
  return std::max<std::uint64_t>(counters.PeakWorkingSetSize, counters.PeakPagefileUsage);
}

// The visible top-level windows of one process: a dialog of the launcher's
// and not one that merely carries the same caption.
[[nodiscard]] std::vector<HWND> VisibleWindowsOf(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

class DialogDriver {
 public:
  explicit DialogDriver(const LaunchOptions& options) : Replies_(options.PromptReplies) {}

  // False when the window could not be told yet: a dialog whose caption did
  // not come back in time (a loaded machine, a dialog still being made) is
  // asked again on the next poll rather than taken for a stranger and closed.
  [[nodiscard]] bool Handle(HWND window, std::vector<SeenDialog>& seen) {
    SeenDialog dialog;
    dialog.Tick = GetTickCount64();
    dialog.Caption = TextOf(window);
    dialog.ClassName = ClassOf(window);
    const bool isDialog = dialog.ClassName == DialogClass;
    if (isDialog && dialog.Caption.empty() && ++Unreadable_[window] < MaxCaptionReads) {
      return false;
    }
    if (isDialog && dialog.Caption == PromptCaption) {
      dialog.Kind = DialogKind::Prompt;
      dialog.Text = StaticText(window);
      const std::vector<HWND> edits = ChildrenOf(window, L"Edit");
      if (!edits.empty()) {
        dialog.DefaultAnswer = TextOf(edits.front());
      }
      const PromptReply reply = NextReply_ < Replies_.size() ? Replies_[NextReply_++] : PromptReply{};
      if (reply.Typed && !edits.empty()) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(reply.Typed->c_str()),
                            SMTO_ABORTIFHUNG, MessageTimeoutMs, &ignored);
      }
      if (!edits.empty()) {
        dialog.Answer = TextOf(edits.front());
      }
      seen.push_back(dialog);
      if (reply.ByKey) {
        PressKey(edits.empty() ? window : edits.front(), reply.Cancel ? VK_ESCAPE : VK_RETURN);
      } else {
        Press(window, reply.Cancel ? IDCANCEL : IDOK);
      }
    } else if (isDialog && dialog.Caption == ErrorBoxCaption) {
      dialog.Kind = DialogKind::ErrorBox;
      dialog.Text = StaticText(window);
      dialog.ErrorIcon = ShowsErrorIcon(window);
      seen.push_back(dialog);
      Press(window, IDOK);
    } else {
      dialog.Text = StaticText(window);
      seen.push_back(dialog);
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return true;
  }

 private:
  // Polls (5 s at the least) before a dialog without a caption counts as a stranger.
  static constexpr int MaxCaptionReads = 100;
  std::map<HWND, int> Unreadable_;
  std::vector<PromptReply> Replies_;
  std::size_t NextReply_ = 0;
};

[[nodiscard]] bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

[[nodiscard]] std::wstring_view NameOf(std::wstring_view entry) {
  // Entries such as "=C:=C:\dir" keep the drive's current folder; their name
  // starts after the first character.
  return entry.substr(0, entry.find(L'=', 1));
}

// Our own environment with "AppData" replaced: Wine sets it afresh for a
// process started from Unix, but not for one we start.
[[nodiscard]] std::wstring EnvironmentBlock(const std::optional<std::wstring>& appData) {
  std::vector<std::wstring> entries;
  const UniqueEnvironmentStrings strings(GetEnvironmentStringsW());
  for (const wchar_t* entry = strings.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    if (!SameName(NameOf(entry), L"AppData")) {
      entries.emplace_back(entry);
    }
  }
  if (appData) {
    entries.push_back(L"AppData=" + *appData);
  }
  // The block is meant to be sorted by name, ignoring case.
  std::ranges::stable_sort(entries, [](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view left = NameOf(a);
    const std::wstring_view right = NameOf(b);
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// A pipe for the launcher's standard error. Large enough that the launcher
// never waits for us to read: we read only once it has ended.
class StandardErrorPipe {
 public:
  StandardErrorPipe() = default;
  StandardErrorPipe(const StandardErrorPipe&) = delete;
  StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;
  ~StandardErrorPipe() = default;

  // Makes the pipe and hands its inheritable write end to the child.
  void GiveTo(STARTUPINFOW& startup) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    if (!CreatePipe(Read_.put(), Write_.put(), &inheritable, 64 * 1024)) {
      RaiseLastOSError();
    }
    SetHandleInformation(Read_.get(), HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdError = Write_.get();
  }
  // Our copy of the write end goes, so that reading ends when the child's does.
  void Started() noexcept { Write_.reset(); }

  [[nodiscard]] std::string ReadToEnd() {
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (Read_ && ReadFile(Read_.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
      text.append(buffer, read);
    }
    return text;
  }

 private:
  UniqueHandle Read_;
  UniqueHandle Write_;
};

}  // namespace

LauncherRun RunLauncher(const LaunchOptions& options) {
  std::vector<std::wstring> arguments = {LauncherExe()};
  if (!options.RawArgs) {
    arguments.insert(arguments.end(), options.Args.begin(), options.Args.end());
  }
  std::wstring commandLine = JoinCommandLine(arguments);
  if (options.RawArgs) {
    commandLine += L' ' + *options.RawArgs;
  }
  std::wstring environment = EnvironmentBlock(options.AppData);

  LauncherRun run;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring desktop = options.Desktop.value_or(L"");
  if (options.Desktop) {
    startup.lpDesktop = desktop.data();
  }
  if (options.ShowCommand) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *options.ShowCommand;
  }
  StandardErrorPipe standardError;
  if (options.CaptureStandardError) {
    standardError.GiveTo(startup);
  }
  PROCESS_INFORMATION info{};
  run.StartTick = GetTickCount64();
  if (!CreateProcessW(LauncherExe().c_str(), commandLine.data(), nullptr, nullptr, options.CaptureStandardError,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      options.WorkingFolder.empty() ? nullptr : options.WorkingFolder.c_str(), &startup, &info)) {
    RaiseLastOSError();
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  standardError.Started();

  DialogDriver driver(options);
  std::set<HWND> handled;
  while (true) {
    run.PeakMemoryBytes = std::max(run.PeakMemoryBytes, PeakMemoryOf(process.get()));
    const DWORD waited = WaitForSingleObject(process.get(), PollMs);
    if (waited == WAIT_OBJECT_0) {
      run.Finished = true;
      break;
    }
    for (const HWND window : VisibleWindowsOf(info.dwProcessId)) {
      if (!handled.contains(window) && driver.Handle(window, run.Dialogs)) {
        handled.insert(window);
      }
    }
    if (GetTickCount64() - run.StartTick > options.TimeoutMs) {
      TerminateProcess(process.get(), 0xDEAD);
      WaitForSingleObject(process.get(), 5000);
      break;
    }
  }
  run.EndTick = GetTickCount64();
  if (options.CaptureStandardError) {
    run.StandardError = standardError.ReadToEnd();
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  run.ExitCode = exitCode;
  return run;
}

std::wstring ExpectedOsErrorText(std::uint32_t errorCode) {
  UniqueLocalString buffer;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::wstring system = length == 0 ? std::wstring() : std::wstring(buffer.get(), length);
  while (!system.empty() && (system.back() <= L' ' || system.back() == L'.')) {
    system.pop_back();
  }
  return L"System Error.  Code: " + std::to_wstring(errorCode) + L".\r\n" + system + L".";
}

}  // namespace servicelauncher
