// The launcher's data module: the switch dispatch and the restart sequences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/Application.h"
#include "platform/Platform.h"

namespace servicelauncher {

inline constexpr std::wstring_view PortPromptCaption = L"Failure connect to service";
inline constexpr std::wstring_view PortPromptText =
    L"You must manually specify a port for connecting to service\r\n"
    L"If are not assured, please contact your system administrator.";

class TDM final : public TDataModule {
 public:
  // params as the command line splits: element 0 is the program path.
  TDM(TPlatform platform, std::vector<std::wstring> params);

  // Runs "-r", then "-a", each when its switch is given, in one turn of the
  // machine-wide restart queue.
  void DataModuleCreate(TDataModule* Sender);

  // Asks the service to stop; does not wait for it to stop.
  void StopService(std::wstring_view serviceName);
  // Starts the service with Port as its only argument when Port > 0, with no
  // argument otherwise; does not wait for it to run.
  void StartServiceOnPort(std::wstring_view serviceName, std::int32_t Port);
  // Stops the service if it runs, then polls until it reports stopped, at
  // most 21 times at 200 ms.
  void WaitUntilStopped(std::wstring_view serviceName);

  // "-a": restart on the configured port.
  void RestartOnConfiguredPort(std::int32_t Port);
  // "-r": restart on DefaultServicePort and, if the service is not running
  // half a second later, start it once more on a port the user gives.
  void RestartOnDefaultPort();

 private:
  [[nodiscard]] std::int32_t AskForPort();

  TPlatform Platform_;
  std::vector<std::wstring> Params_;
};

}  // namespace servicelauncher
