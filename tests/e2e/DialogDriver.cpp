#include "tests/e2e/DialogDriver.h"

#include <string>

#include "tests/e2e/ErrorIcon.h"
#include "tests/e2e/WindowContent.h"

namespace servicelauncher {

namespace {

constexpr wchar_t PromptCaption[] = L"Failure connect to service";
constexpr wchar_t ErrorBoxCaption[] = L"Servicelauncher";
constexpr wchar_t DialogClass[] = L"#32770";
constexpr DWORD PollMs = 50;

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

}  // namespace

bool DialogDriver::Handle(HWND window, std::vector<SeenDialog>& seen) {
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
      SendMessageTimeoutW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(reply.Typed->c_str()), MessageFlags,
                          MessageTimeoutMs, &ignored);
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

}  // namespace servicelauncher
