#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/SystemDll.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

// user32 and gdi32 are loaded when a dialog first needs them, not imported.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): shorthands of SERVICELAUNCHER_ON_DEMAND, which must be a macro.
#define USER32(function) SERVICELAUNCHER_ON_DEMAND(User32(), function)
#define GDI32(function) SERVICELAUNCHER_ON_DEMAND(Gdi32(), function)
// NOLINTEND(cppcoreguidelines-macro-usage)

namespace servicelauncher {

namespace {

// The screen's device context, as GetDC(nullptr) gives it. Once GetDC has
// run, user32 is loaded and has ReleaseDC: the lookup cannot fail.
void ReleaseScreenDc(HDC dc) noexcept { USER32(ReleaseDC)(nullptr, dc); }
using UniqueScreenDc = UniqueAny<HDC, ReleaseScreenDc>;

constexpr WORD PromptLabelId = 100;
constexpr WORD AnswerEditId = 101;

// Atoms of the predefined control classes, as a dialog template names them.
constexpr WORD ButtonClass = 0x0080;
constexpr WORD EditClass = 0x0081;
constexpr WORD StaticClass = 0x0082;

// Builds an in-memory dialog template. Sizes are in dialog units, which
// follow the dialog's font, so the layout grows with the font and the DPI.
class DialogTemplate {
 public:
  DialogTemplate(std::wstring_view caption, DWORD style, short cx, short cy, const LOGFONTW& font, int pointSize) {
    AddDword(style | DS_SETFONT);
    AddDword(0);          // extended style
    Words_.push_back(0);  // item count, patched as items are added
    AddRect(0, 0, cx, cy);
    Words_.push_back(0);  // no menu
    Words_.push_back(0);  // the standard dialog class
    AddString(caption);
    Words_.push_back(static_cast<WORD>(pointSize));
    // The face name comes from the user's own metrics and need not end
    // within its array.
    AddString(std::wstring_view(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE)));
  }

  void AddItem(WORD classAtom, WORD id, DWORD style, std::wstring_view text, short x, short y, short cx, short cy) {
    if (Words_.size() % 2 != 0) {
      Words_.push_back(0);  // items start on a DWORD boundary
    }
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);  // extended style
    AddRect(x, y, cx, cy);
    Words_.push_back(id);
    Words_.push_back(0xFFFF);
    Words_.push_back(classAtom);
    AddString(text);
    Words_.push_back(0);  // no creation data
    ++Words_[ItemCountIndex];
  }

  [[nodiscard]] const DLGTEMPLATE* Get() const noexcept { return reinterpret_cast<const DLGTEMPLATE*>(Words_.data()); }

 private:
  static constexpr std::size_t ItemCountIndex = 4;

  void AddDword(DWORD value) {
    Words_.push_back(LOWORD(value));
    Words_.push_back(HIWORD(value));
  }
  void AddRect(short x, short y, short cx, short cy) {
    for (const short value : {x, y, cx, cy}) {
      Words_.push_back(static_cast<WORD>(value));
    }
  }
  void AddString(std::wstring_view text) {
    Words_.insert(Words_.end(), text.begin(), text.end());
    Words_.push_back(0);
  }

  std::vector<WORD> Words_;
};

// What the dialog procedure hands back to Prompt.
struct PromptState {
  std::wstring Answer;
};

[[nodiscard]] std::wstring EditText(HWND edit) {
  std::wstring text(static_cast<std::size_t>(USER32(SendMessageW)(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const LRESULT copied = USER32(SendMessageW)(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

// OK keeps the edited answer; Cancel, Esc and the close button end without one.
INT_PTR HandlePromptMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      USER32(SetWindowLongPtrW)(dialog, DWLP_USER, lParam);
      const HWND edit = USER32(GetDlgItem)(dialog, AnswerEditId);
      // The default answer is selected, so typing replaces it.
      USER32(SendMessageW)(edit, EM_SETSEL, 0, -1);
      USER32(SetFocus)(edit);
      return FALSE;  // we set the focus ourselves
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto& state = *reinterpret_cast<PromptState*>(USER32(GetWindowLongPtrW)(dialog, DWLP_USER));
        state.Answer = EditText(USER32(GetDlgItem)(dialog, AnswerEditId));
        USER32(EndDialog)(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        USER32(EndDialog)(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// No exception may unwind through user32's frames (an i686 DWARF unwinder
// cannot cross them and ends in std::terminate): whatever fails inside, such
// as reading the answer out of memory, ends the dialog as cancelled.
INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    return HandlePromptMessage(dialog, message, wParam, lParam);
  } catch (...) {
    // user32 is loaded and has EndDialog: this lookup cannot fail.
    USER32(EndDialog)(dialog, IDCANCEL);
    return TRUE;
  }
}

// The system's message font and its size in points at the current DPI.
[[nodiscard]] std::pair<LOGFONTW, int> MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!USER32(SystemParametersInfoW)(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    LOGFONTW fallback{};
    lstrcpynW(fallback.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
    return {fallback, 8};
  }
  const UniqueScreenDc screen(USER32(GetDC)(nullptr));
  const int dpi = screen ? GDI32(GetDeviceCaps)(screen.get(), LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
  const LONG height = metrics.lfMessageFont.lfHeight;
  const int points = MulDiv(height < 0 ? -height : height, 72, dpi);
  return {metrics.lfMessageFont, points > 0 ? points : 9};
}

}  // namespace

void Win32UserInterface::ShowError(std::wstring_view caption, std::wstring_view text) {
  // The launcher has no window of its own: bring the box to the front so it
  // is not lost behind the window of whoever started us.
  const auto messageBox = USER32(MessageBoxW);
  messageBox(nullptr, std::wstring(text).c_str(), std::wstring(caption).c_str(),
             MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::optional<std::wstring> Win32UserInterface::Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                       std::wstring_view defaultAnswer) {
  const auto [font, points] = MessageFont();
  DialogTemplate dialog(caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND, 266,
                        82, font, points);
  dialog.AddItem(StaticClass, PromptLabelId, SS_LEFT | SS_NOPREFIX, prompt, 7, 7, 252, 26);
  dialog.AddItem(EditClass, AnswerEditId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, defaultAnswer, 7, 38, 252, 14);
  dialog.AddItem(ButtonClass, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, L"OK", 155, 61, 50, 14);
  dialog.AddItem(ButtonClass, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, L"Cancel", 209, 61, 50, 14);

  PromptState state;
  const INT_PTR result = USER32(DialogBoxIndirectParamW)(GetModuleHandleW(nullptr), dialog.Get(), nullptr, PromptProc,
                                                         reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) {
    return std::nullopt;
  }
  return std::move(state.Answer);
}

void Win32UserInterface::ProcessMessages() {
  // A thread gets a message queue only from user32, which this process loads
  // for the first dialog or window-station check: until then there is
  // nothing to serve, and no reason to load it.
  if (!User32().IsLoaded()) {
    return;
  }
  MSG message{};
  while (USER32(PeekMessageW)(&message, nullptr, 0, 0, PM_REMOVE)) {
    USER32(TranslateMessage)(&message);
    USER32(DispatchMessageW)(&message);
  }
}

}  // namespace servicelauncher

#undef USER32
#undef GDI32
