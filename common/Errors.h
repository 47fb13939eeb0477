// The exceptions the launcher raises and the texts the user reads for them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Base of our own exceptions: carries the wide text shown in the error box.
class Exception : public std::runtime_error {
 public:
  explicit Exception(std::wstring message);
  [[nodiscard]] const std::wstring& Message() const noexcept { return Message_; }

 private:
  std::wstring Message_;
};

// An operating-system call failed; carries the thread's last error code.
class EOSError final : public Exception {
 public:
  // systemText is the system's description of the code, as FormatMessage gives it.
  EOSError(std::uint32_t errorCode, std::wstring_view systemText);
  [[nodiscard]] std::uint32_t ErrorCode() const noexcept { return ErrorCode_; }

 private:
  std::uint32_t ErrorCode_;
};

// The configured port could not be read from the registry.
class ERegistryException final : public Exception {
 public:
  using Exception::Exception;
};

// A text is not a number StrToInt accepts.
class EConvertError final : public Exception {
 public:
  using Exception::Exception;
};

// "System Error.  Code: N." and the system text without its trailing
// blanks, line breaks and full stops; code 0 has a fixed text.
[[nodiscard]] std::wstring OsErrorMessage(std::uint32_t errorCode, std::wstring_view systemText);

// The error box text: a full stop is added when the message ends in a
// character that sorts after '.'.
[[nodiscard]] std::wstring ErrorBoxText(std::wstring_view message);
