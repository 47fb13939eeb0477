// The texts of the error box against simple references: its caption
// (ApplicationTitle), its text (ErrorBoxText) and the operating-system error
// message (OsErrorMessage), then all three together through ShowException.
//
// Input: the first four bytes are the error code, low byte first; the rest is
// the text, used as the program path, the message and the system text alike.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "launcher/Application.h"
#include "launcher/ErrorBox.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace servicelauncher {

namespace {

[[nodiscard]] bool IsPathSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/' || ch == L':'; }

[[nodiscard]] std::wstring ReferenceTitle(std::wstring_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) {
    --start;
  }
  std::wstring title;
  for (std::size_t i = start; i < path.size() && path[i] != L'.'; ++i) {
    wchar_t ch = path[i];
    if (!title.empty() && ch >= L'A' && ch <= L'Z') {
      ch = static_cast<wchar_t>(ch + (L'a' - L'A'));
    }
    title.push_back(ch);
  }
  return title;
}

[[nodiscard]] std::wstring ReferenceBoxText(std::wstring_view message) {
  std::wstring text(message);
  if (!message.empty() && static_cast<std::uint32_t>(message.back()) > 0x2E) {
    text.push_back(L'.');
  }
  return text;
}

// The code as "%d" prints it: codes from 2^31 on are negative, their
// magnitude 2^32 minus the code.
[[nodiscard]] std::wstring SignedDecimal(std::uint32_t code) {
  const bool negative = code >= 0x80000000U;
  std::uint64_t magnitude = negative ? (std::uint64_t{1} << 32) - code : code;
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? L"-" + digits : digits;
}

[[nodiscard]] std::wstring ReferenceOsErrorMessage(std::uint32_t code, std::wstring_view systemText) {
  if (code == 0) {
    return L"A call to an OS function failed";
  }
  std::size_t end = systemText.size();
  while (end > 0 && (systemText[end - 1] <= 0x20 || systemText[end - 1] == L'.')) {
    --end;
  }
  return L"System Error.  Code: " + SignedDecimal(code) + L".\r\n" + std::wstring(systemText.substr(0, end));
}

// Records the one error box; nothing else may be asked of it.
class RecordingUserInterface final : public IUserInterface {
 public:
  void ShowError(std::wstring_view caption, std::wstring_view text) override {
    ++Boxes;
    Caption = caption;
    Text = text;
  }
  std::optional<std::wstring> Prompt(std::wstring_view, std::wstring_view, std::wstring_view) override { std::abort(); }
  void ProcessMessages() override { std::abort(); }

  int Boxes = 0;
  std::wstring Caption;
  std::wstring Text;
};

void Expect(const char* function, std::wstring_view input, const std::wstring& expected, const std::wstring& actual) {
  if (actual != expected) {
    ReportMismatch(function, input, "expected L\"" + Escaped(expected) + "\"\n  got      L\"" + Escaped(actual) + "\"");
  }
}

}  // namespace

int TestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  const std::uint32_t code = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                             static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const std::wstring text = WideFromBytes(data + 4, size - 4);

  const std::wstring title = ApplicationTitle(text);
  Expect("ApplicationTitle", text, ReferenceTitle(text), title);
  Expect("ErrorBoxText", text, ReferenceBoxText(text), ErrorBoxText(text));
  const std::wstring osMessage = ReferenceOsErrorMessage(code, text);
  Expect("OsErrorMessage", text, osMessage, OsErrorMessage(code, text));

  // The exception keeps its code and the system's text; its narrow what() is
  // the same text with everything outside ASCII (and NUL) as '?'.
  const EOSError error(code, text);
  Expect("EOSError::Message", text, text, error.Message());
  if (error.ErrorCode() != code) {
    ReportMismatch("EOSError::ErrorCode", text, "code not kept");
  }
  const std::string_view what = error.what();
  bool whatMatches = what.size() == text.size();
  for (std::size_t i = 0; whatMatches && i < what.size(); ++i) {
    const wchar_t ch = text[i];
    whatMatches = what[i] == (ch >= 1 && ch <= 0x7F ? static_cast<char>(ch) : '?');
  }
  if (!whatMatches) {
    ReportMismatch("Exception::what", text, "not the message with '?' outside ASCII");
  }

  // The whole box: the title as caption and the worded error with its full stop,
  // for our exception and for a foreign one whose narrow text widens byte
  // by byte.
  RecordingUserInterface userInterface;
  TApplication application(userInterface, text);
  application.ShowException(error);
  Expect("ShowException caption", text, title, userInterface.Caption);
  Expect("ShowException text", text, ReferenceBoxText(osMessage), userInterface.Text);

  const std::string narrow(reinterpret_cast<const char*>(data + 4), size - 4);
  std::wstring widened;
  for (const char byte : narrow.substr(0, narrow.find('\0'))) {
    widened.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  }
  application.ShowException(std::runtime_error(narrow));
  Expect("ShowException foreign text", widened, ReferenceBoxText(widened), userInterface.Text);
  if (userInterface.Boxes != 2) {
    ReportMismatch("ShowException", text, "not one box per exception");
  }
  return 0;
}

}  // namespace servicelauncher

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return servicelauncher::TestOneInput(data, size);
}
