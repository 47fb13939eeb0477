/*
 * Runs a data module's creation event and turns an exception that escapes it into an error box, so
 * that start-up code need not catch it.
 */
#include "launcher/Application.h"

#include <utility>

#include "launcher/ErrorBox.h"
#include "platform/UserInterface.h"

namespace servicelauncher {

std::wstring InputBox(IUserInterface& userInterface, std::wstring_view caption, std::wstring_view prompt,
                      std::wstring_view defaultAnswer) {
  // An empty answer is still an answer; only a missing one gives the default.
  if (auto answer = userInterface.Prompt(caption, prompt, defaultAnswer)) {
    return std::move(*answer);
  }
  return std::wstring(defaultAnswer);
}

TApplication::TApplication(IUserInterface& userInterface, std::wstring_view exePath)
    : UserInterface_(userInterface), Title_(ApplicationTitle(exePath)) {}

void TApplication::ShowException(const std::exception& error) {
  UserInterface_.ShowError(Title_, ErrorBoxText(ExceptionMessage(error)));
}

void TApplication::DoCreate(TDataModule& module) {
  if (!module.OnCreate) {
    return;
  }
  // The application already owns the module here, so it outlives a failed event.
  try {
    module.OnCreate(&module);
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

}  // namespace servicelauncher
