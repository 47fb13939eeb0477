#include "launcher/uDM.h"

#include <array>
#include <utility>

#include "common/Delay.h"
#include "common/FuncUnit.h"
#include "common/ProductFacts.h"
#include "common/StrToInt.h"
#include "launcher/RestartTurn.h"
#include "launcher/ServicePort.h"
#include "launcher/ServiceState.h"
#include "platform/ServiceApi.h"
#include "platform/UserInterface.h"
#include "platform/WinConstants.h"

namespace servicelauncher {

namespace {

constexpr std::uint32_t PollIntervalMs = 200;
// The poll counter starts at 0 and the loop ends once it exceeds this: 21 polls.
constexpr int MaxPollCount = 20;
// How long a freshly started service gets before "-r" checks that it runs.
constexpr std::uint32_t StartCheckDelayMs = 500;

}  // namespace

TDM::TDM(TPlatform platform, std::vector<std::wstring> params) : Platform_(platform), Params_(std::move(params)) {
  OnCreate = [this](TDataModule* Sender) { DataModuleCreate(Sender); };
}

void TDM::DataModuleCreate([[maybe_unused]] TDataModule* Sender) {
  const bool restartOnDefaultPort = ParamPresent(Params_, L"-r");
  const bool restartOnConfiguredPort = ParamPresent(Params_, L"-a");
  if (!restartOnDefaultPort && !restartOnConfiguredPort) {
    return;
  }
  // Given up as soon as the sequences end, or as an exception leaves them:
  // an error box waiting for its OK holds up no other run.
  const TRestartTurn turn(Platform_.Mutexes);
  if (restartOnDefaultPort) {
    RestartOnDefaultPort();
  }
  if (restartOnConfiguredPort) {
    RestartOnConfiguredPort(ReadServicePort(Platform_.Registry));
  }
}

void TDM::StopService(std::wstring_view serviceName) {
  IServiceApi& services = Platform_.Services;
  const ScHandle manager = services.OpenManager({}, SC_MANAGER_ALL_ACCESS);
  const ScHandle service = services.OpenServiceByName(manager, serviceName, SERVICE_ALL_ACCESS);
  services.SendControl(service, SERVICE_CONTROL_STOP);
}

void TDM::StartServiceOnPort(std::wstring_view serviceName, std::int32_t Port) {
  IServiceApi& services = Platform_.Services;
  const ScHandle manager = services.OpenManager({}, SC_MANAGER_ALL_ACCESS);
  const ScHandle service = services.OpenServiceByName(manager, serviceName, SERVICE_ALL_ACCESS);
  if (Port > 0) {
    const std::array<std::wstring, 1> arguments = {IntToStr(Port)};
    services.StartWithArguments(service, arguments);
  } else {
    services.StartWithArguments(service, {});
  }
}

void TDM::WaitUntilStopped(std::wstring_view serviceName) {
  const std::uint32_t state = GetServiceState(Platform_.Services, {}, serviceName);
  if (state == SERVICE_RUNNING) {
    StopService(serviceName);
  }
  if (state == SERVICE_STOPPED) {
    return;
  }
  // Any other state, absent included, is polled the full bound: a paused or
  // pending service may still come to a stop without being asked.
  int pollCount = 0;
  std::uint32_t polled = 0;
  do {
    polled = GetServiceState(Platform_.Services, {}, serviceName);
    ++pollCount;
    Delay(Platform_.Clock, Platform_.UserInterface, PollIntervalMs);
  } while (pollCount <= MaxPollCount && polled != SERVICE_STOPPED);
}

void TDM::RestartOnConfiguredPort(std::int32_t Port) {
  WaitUntilStopped(ServiceName);
  StartServiceOnPort(ServiceName, Port);
}

void TDM::RestartOnDefaultPort() {
  WaitUntilStopped(ServiceName);
  StartServiceOnPort(ServiceName, DefaultServicePort);
  Delay(Platform_.Clock, Platform_.UserInterface, StartCheckDelayMs);
  if (GetServiceState(Platform_.Services, {}, ServiceName) == SERVICE_RUNNING) {
    return;
  }
  StartServiceOnPort(ServiceName, AskForPort());
}

std::int32_t TDM::AskForPort() {
  // Whatever goes wrong with the prompt or the answer, the default port is
  // still the best guess, so nothing here may end the sequence.
  try {
    return StrToInt(InputBox(Platform_.UserInterface, PortPromptCaption, PortPromptText, IntToStr(DefaultServicePort)));
  } catch (...) {
    return DefaultServicePort;
  }
}

}  // namespace servicelauncher
