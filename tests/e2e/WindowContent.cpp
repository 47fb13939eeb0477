/*
 * Finds a window's child controls by class and reads their text. ChildrenOf hands a ChildSearch on
 * its own stack through EnumChildWindows to CollectChild, which fills it before that call returns.
 * StaticText then asks TextOf for each label without an icon, and stops at the first text that
 * isn't empty.
 */
#include "tests/e2e/WindowContent.h"

#include <algorithm>

namespace servicelauncher {

namespace {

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

}  // namespace

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, MessageFlags, MessageTimeoutMs, &length)) {
    return {};
  }
  // WM_GETTEXT counts the terminator in its buffer size: "Stop" has length 4, needs 5 and reports
  // 4 copied.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), MessageFlags,
                           MessageTimeoutMs, &copied)) {
    return {};
  }
  // The text can change between the two messages, so the smaller count wins; this also drops the
  // terminator.
  text.resize(std::min<std::size_t>(copied, length));
  return text;
}

std::vector<HWND> ChildrenOf(HWND parent, std::wstring_view className) {
  ChildSearch search{className, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

bool IsIconStatic(HWND control) {
  // The type is a number, not a set of flags, so it is masked and compared whole.
  return (static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)) & SS_TYPEMASK) == SS_ICON;
}

std::wstring StaticText(HWND dialog) {
  for (const HWND label : ChildrenOf(dialog, L"Static")) {
    if (!IsIconStatic(label)) {
      if (std::wstring text = TextOf(label); !text.empty()) {
        return text;
      }
    }
  }
  return {};
}

}  // namespace servicelauncher
