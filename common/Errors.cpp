#include "common/Errors.h"

#include <string>

namespace {

// std::runtime_error wants a narrow text; ours is only a fallback for
// handlers that do not know our type, so plain ASCII is enough.
std::string NarrowForWhat(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const wchar_t ch : text) {
    narrow.push_back(ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '?');
  }
  return narrow;
}

}  // namespace

Exception::Exception(std::wstring message) : std::runtime_error(NarrowForWhat(message)), Message_(std::move(message)) {}

EOSError::EOSError(std::uint32_t errorCode, std::wstring_view systemText)
    : Exception(OsErrorMessage(errorCode, systemText)), ErrorCode_(errorCode) {}

std::wstring OsErrorMessage(std::uint32_t errorCode, std::wstring_view systemText) {
  if (errorCode == 0) {
    return L"A call to an OS function failed";
  }
  // System texts end in ".\r\n"; the box adds its own full stop.
  while (!systemText.empty() && (systemText.back() <= L' ' || systemText.back() == L'.')) {
    systemText.remove_suffix(1);
  }
  std::wstring message = L"System Error.  Code: " + std::to_wstring(errorCode) + L".\r\n";
  message += systemText;
  return message;
}

std::wstring ErrorBoxText(std::wstring_view message) {
  std::wstring text(message);
  if (!text.empty() && text.back() > L'.') {
    text += L'.';
  }
  return text;
}
