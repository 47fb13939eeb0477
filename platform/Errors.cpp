#include "platform/Errors.h"

#include <string_view>
#include <utility>

namespace servicelauncher {

namespace {

// The narrow text is only a fallback for handlers that do not know our type,
// so plain ASCII is enough.
std::string NarrowForWhat(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const wchar_t ch : text) {
    narrow.push_back(ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '?');
  }
  return narrow;
}

}  // namespace

Exception::Exception(std::wstring message) : Message_(std::move(message)), What_(NarrowForWhat(Message_)) {}

EOSError::EOSError(std::uint32_t errorCode, std::wstring systemText)
    : Exception(std::move(systemText)), ErrorCode_(errorCode) {}

}  // namespace servicelauncher
