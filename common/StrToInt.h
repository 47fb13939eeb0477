// Integers to and from text: the strict parse of the port the user types,
// decimal or hexadecimal, and the decimal text of a port or an error code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace servicelauncher {

// A text is not a number StrToInt accepts.
class EConvertError final : public Exception {
 public:
  using Exception::Exception;
};

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X", and nothing after. The value must fit a
// signed 32-bit integer. Returns nothing when the text is not such a number.
[[nodiscard]] std::optional<std::int32_t> TryStrToInt(std::wstring_view text) noexcept;

// As TryStrToInt, but raises EConvertError for a text that is not a number.
[[nodiscard]] std::int32_t StrToInt(std::wstring_view text);

// The decimal text of value, with a minus sign when it is negative.
[[nodiscard]] std::wstring IntToStr(std::int32_t value);

}  // namespace servicelauncher
