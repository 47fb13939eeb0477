#include "launcher/Application.h"

#include <string_view>

#include "common/Errors.h"
#include "platform/UserInterface.h"

namespace {

[[nodiscard]] constexpr wchar_t LowerAscii(wchar_t ch) noexcept {
  return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

[[nodiscard]] std::wstring MessageOf(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Exception*>(&error)) {
    return ours->Message();
  }
  std::wstring message;
  for (const char ch : std::string_view(error.what())) {
    message += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  }
  return message;
}

}  // namespace

std::wstring ApplicationTitle(std::wstring_view exePath) {
  std::wstring_view name = exePath;
  if (const auto slash = name.find_last_of(L"\\/:"); slash != std::wstring_view::npos) {
    name.remove_prefix(slash + 1);
  }
  name = name.substr(0, name.find(L'.'));
  std::wstring title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    title[i] = LowerAscii(title[i]);
  }
  return title;
}

TApplication::TApplication(IUserInterface& userInterface, std::wstring_view exePath)
    : UserInterface_(userInterface), Title_(ApplicationTitle(exePath)) {}

void TApplication::ProcessMessages() { UserInterface_.ProcessMessages(); }

void TApplication::ShowException(const std::exception& error) {
  UserInterface_.ShowError(Title_, ErrorBoxText(MessageOf(error)));
}

void TApplication::DoCreate(TDataModule& module) {
  if (!module.OnCreate) {
    return;
  }
  try {
    module.OnCreate(&module);
  } catch (const std::exception& error) {
    ShowException(error);
  }
}
