// The base of our own exceptions, and the one the seam raises. Each carries
// what went wrong; how the error box words it for the user is the launcher's
// business. The others are declared beside the code that raises them.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace servicelauncher {

// Base of our own exceptions: carries a wide message. Derived from
// std::exception rather than std::runtime_error, whose reference-counted
// string would bring a second string implementation into the exe.
class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message);
  [[nodiscard]] const std::wstring& Message() const noexcept { return Message_; }
  // The message with everything outside ASCII as '?', for handlers that only
  // know std::exception.
  [[nodiscard]] const char* what() const noexcept override { return What_.c_str(); }

 private:
  std::wstring Message_;
  std::string What_;
};

// An operating-system call failed: the thread's last error code, with the
// system's description of it (as FormatMessage gives it) as the message.
class EOSError final : public Exception {
 public:
  EOSError(std::uint32_t errorCode, std::wstring systemText);
  [[nodiscard]] std::uint32_t ErrorCode() const noexcept { return ErrorCode_; }

 private:
  std::uint32_t ErrorCode_;
};

}  // namespace servicelauncher
