#include "launcher/ErrorBox.h"

#include "common/StrToInt.h"
#include "platform/Errors.h"

namespace servicelauncher {

namespace {

[[nodiscard]] constexpr wchar_t LowerAscii(wchar_t ch) noexcept {
  return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

}  // namespace

std::wstring ApplicationTitle(std::wstring_view exePath) {
  std::wstring_view name = exePath;
  if (const auto slash = name.find_last_of(L"\\/:"); slash != std::wstring_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // Without a full stop, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find(L'.'));
  std::wstring title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    title[i] = LowerAscii(title[i]);
  }
  return title;
}

std::wstring OsErrorMessage(std::uint32_t errorCode, std::wstring_view systemText) {
  if (errorCode == 0) {
    return L"A call to an OS function failed";
  }
  // System texts end in ".\r\n"; the box adds its own full stop.
  while (!systemText.empty() && (systemText.back() <= L' ' || systemText.back() == L'.')) {
    systemText.remove_suffix(1);
  }
  // Signed, as the documented "%d" prints it: an HRESULT-style code such as
  // 0x80070005 shows as -2147024891.
  // Built by appending: a text put in front of a string costs the exe a
  // library object (docs/decisions/0012-the-standard-library-as-it-ships.md).
  std::wstring message = L"System Error.  Code: ";
  message.append(IntToStr(static_cast<std::int32_t>(errorCode))).append(L".\r\n").append(systemText);
  return message;
}

std::wstring ExceptionMessage(const std::exception& error) {
  // Tested before the general case, so that the error code gets into the text.
  if (const auto* osError = dynamic_cast<const EOSError*>(&error)) {
    return OsErrorMessage(osError->ErrorCode(), osError->Message());
  }
  if (const auto* ours = dynamic_cast<const Exception*>(&error)) {
    return ours->Message();
  }
  std::wstring message;
  for (const char ch : std::string_view(error.what())) {
    // Widened through unsigned char: where char is signed, byte 0xE9 would otherwise become
    // 0xFFE9.
    message += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  }
  return message;
}

std::wstring ErrorBoxText(std::wstring_view message) {
  std::wstring text(message);
  // Compared by character code, so letters, digits and "?" gain a full stop, while "!", ")" and a
  // trailing blank or line break do not.
  if (!text.empty() && text.back() > L'.') {
    text += L'.';
  }
  return text;
}

}  // namespace servicelauncher
