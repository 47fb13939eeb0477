// The exceptions the launcher raises. Each carries what went wrong; how the
// error box words it for the user is the launcher's business.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Base of our own exceptions: carries a wide message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(std::wstring message);
  [[nodiscard]] const std::wstring& Message() const noexcept { return Message_; }

 private:
  std::wstring Message_;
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
