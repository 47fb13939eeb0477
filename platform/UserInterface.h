// What the user sees and the thread's message queue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace servicelauncher {

class IUserInterface {
 public:
  IUserInterface() = default;
  IUserInterface(const IUserInterface&) = delete;
  IUserInterface& operator=(const IUserInterface&) = delete;
  virtual ~IUserInterface() = default;

  // A modal box with the error icon and an OK button.
  virtual void ShowError(std::wstring_view caption, std::wstring_view text) = 0;
  // A modal one-line prompt whose edit starts with defaultAnswer; the edited
  // text when confirmed, nothing when cancelled.
  [[nodiscard]] virtual std::optional<std::wstring> Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                           std::wstring_view defaultAnswer) = 0;
  // Dispatches every message waiting in the thread's queue, then returns.
  virtual void ProcessMessages() = 0;
};

}  // namespace servicelauncher
