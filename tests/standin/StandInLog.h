// Reading the stand-in service's log (its format is described at the top of
// StandInService.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace servicelauncher {

struct StandInEvent {
  std::uint64_t Tick = 0;            // GetTickCount64 when it happened
  std::string Kind;                  // "start", "control" or "state"
  std::vector<std::wstring> Fields;  // start: argv; control and state: the code
};

// Every complete line of the log, oldest first; empty when there is no log.
[[nodiscard]] std::vector<StandInEvent> ReadStandInLog(const std::wstring& path);

}  // namespace servicelauncher
