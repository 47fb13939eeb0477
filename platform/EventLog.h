// The Windows event log, one member per Win32 call. Members that can fail
// raise EOSError with the error code the failing call left.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/OwnedHandle.h"

namespace servicelauncher {

class IEventLog;

// A registered event source.
using EventSource = OwnedHandle<IEventLog>;

class IEventLog {
 public:
  IEventLog() = default;
  IEventLog(const IEventLog&) = delete;
  IEventLog& operator=(const IEventLog&) = delete;
  virtual ~IEventLog() = default;

  // RegisterEventSourceW on the local machine.
  [[nodiscard]] virtual EventSource RegisterSource(std::wstring_view sourceName) = 0;
  // ReportEventW: an error event (EVENTLOG_ERROR_TYPE, no category, no user,
  // no data) with eventId and text as its one insertion string.
  virtual void ReportError(const EventSource& source, std::uint32_t eventId, std::wstring_view text) = 0;

 protected:
  friend EventSource;
  // DeregisterEventSource; never raises.
  virtual void Close(EventSource::Raw source) noexcept = 0;
};

}  // namespace servicelauncher
