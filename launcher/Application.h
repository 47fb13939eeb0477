// A small application object: owns the data modules, runs their creation
// events and shows what escapes them in the standard error box; and the
// prompt the application offers beside it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servicelauncher {

class IUserInterface;

// A window-less container whose OnCreate runs once construction is finished.
class TDataModule {
 public:
  using TNotifyEvent = std::function<void(TDataModule* Sender)>;

  TDataModule() = default;
  TDataModule(const TDataModule&) = delete;
  TDataModule& operator=(const TDataModule&) = delete;
  virtual ~TDataModule() = default;

  TNotifyEvent OnCreate;
};

// The modal one-line prompt; the default answer when the user cancels.
[[nodiscard]] std::wstring InputBox(IUserInterface& userInterface, std::wstring_view caption, std::wstring_view prompt,
                                    std::wstring_view defaultAnswer);

class TApplication {
 public:
  TApplication(IUserInterface& userInterface, std::wstring_view exePath);

  // Creates a module owned by the application until it ends, then runs its
  // creation event; an exception that leaves the event is shown, not raised.
  template <class TModule, class... Args>
  TModule& CreateDataModule(Args&&... args) {
    auto module = std::make_unique<TModule>(std::forward<Args>(args)...);
    TModule& created = *module;
    Modules_.push_back(std::move(module));
    DoCreate(created);
    return created;
  }

  // With no main window there is no message loop to run: returns at once.
  void Run() noexcept {}

  // The modal error box: stop icon, OK, the title as caption (see ErrorBox.h).
  void ShowException(const std::exception& error);

 private:
  void DoCreate(TDataModule& module);

  IUserInterface& UserInterface_;
  std::wstring Title_;
  std::vector<std::unique_ptr<TDataModule>> Modules_;
};

}  // namespace servicelauncher
