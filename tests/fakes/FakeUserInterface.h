// Records what the user would see and answers the prompt from a script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace servicelauncher {

class FakeUserInterface final : public IUserInterface {
 public:
  struct Box {
    std::wstring Caption;
    std::wstring Text;
  };
  struct PromptCall {
    std::wstring Caption;
    std::wstring Prompt;
    std::wstring DefaultAnswer;
  };

  void ShowError(std::wstring_view caption, std::wstring_view text) override {
    Errors.push_back({std::wstring(caption), std::wstring(text)});
  }
  [[nodiscard]] std::optional<std::wstring> Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                   std::wstring_view defaultAnswer) override {
    Prompts.push_back({std::wstring(caption), std::wstring(prompt), std::wstring(defaultAnswer)});
    if (OnPrompt) {
      OnPrompt();
    }
    return Answer;
  }
  void ProcessMessages() override {
    ++MessagePumps;
    if (OnPump) {
      OnPump();
    }
  }

  // What the user answers: nothing means Cancel.
  std::optional<std::wstring> Answer;
  // Runs when the prompt shows, e.g. to raise from inside the dialog.
  std::function<void()> OnPrompt;
  // Runs at each message pump, e.g. to see where on the clock it happens.
  std::function<void()> OnPump;

  std::vector<Box> Errors;
  std::vector<PromptCall> Prompts;
  int MessagePumps = 0;
};

}  // namespace servicelauncher
