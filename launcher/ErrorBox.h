// The texts of the standard error box: its caption, and its text for an
// exception that left the data module's creation event.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace servicelauncher {

// The caption: the program file's name without its folder, cut at its first
// full stop, every character after the first lower-cased
// (C:\Tools\MyTool.Setup.exe gives Mytool).
[[nodiscard]] std::wstring ApplicationTitle(std::wstring_view exePath);

// "System Error.  Code: N." with the code as a signed number, and the system
// text without its trailing blanks, line breaks and full stops; code 0 has a
// fixed text.
[[nodiscard]] std::wstring OsErrorMessage(std::uint32_t errorCode, std::wstring_view systemText);

// What an exception says: OsErrorMessage for an operating-system error, the
// message of our other exceptions, and what() widened byte by byte for any
// other exception.
[[nodiscard]] std::wstring ExceptionMessage(const std::exception& error);

// The box text: a full stop is added when the message ends in a character
// that sorts after '.'.
[[nodiscard]] std::wstring ErrorBoxText(std::wstring_view message);

}  // namespace servicelauncher
