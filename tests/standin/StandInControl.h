// Installing, starting and removing the stand-in service through the service
// control manager; shared by standin_ctl and the end-to-end tests.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

// Setting the event of this name followed by the service name stops a running
// stand-in at once, whatever it was told to do, so that a test can always
// clean up. Not a control: once a service has been sent the stop control,
// Wine delivers no further controls to it.
inline constexpr wchar_t StandInQuitEventPrefix[] = L"Global\\StandInQuit.";

// A service-manager call failed; what() names the call and the error code.
class StandInError : public std::runtime_error {
 public:
  StandInError(const std::string& what, DWORD errorCode);
  [[nodiscard]] DWORD ErrorCode() const noexcept { return ErrorCode_; }

 private:
  DWORD ErrorCode_;
};

// One argument quoted so that the C run-time's parser gives it back unchanged.
[[nodiscard]] std::wstring QuoteArgument(std::wstring_view argument);
// The arguments quoted and joined with blanks: a command line or binary path.
[[nodiscard]] std::wstring JoinCommandLine(std::span<const std::wstring> arguments);

// Creates an own-process, demand-start service running binaryPath.
void InstallStandIn(std::wstring_view name, std::wstring_view binaryPath);
// Starts the service with these start arguments; does not wait.
void StartStandIn(std::wstring_view name, std::span<const std::wstring> arguments);
// The service's current state, or 0 when it is not installed or cannot be read.
[[nodiscard]] DWORD StandInState(std::wstring_view name);
// Polls until the service reports `state`; false when timeoutMs passed first.
[[nodiscard]] bool WaitForStandInState(std::wstring_view name, DWORD state, DWORD timeoutMs);
// Stops the service (ending its process if it will not stop within timeoutMs),
// deletes it and waits until the manager no longer knows it. Does nothing when
// it is not installed.
void RemoveStandIn(std::wstring_view name, DWORD timeoutMs);

}  // namespace servicelauncher
