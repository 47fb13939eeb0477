#include <string>

#include "platform/win32/NativeHandle.h"
#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

EventSource Win32EventLog::RegisterSource(std::wstring_view sourceName) {
  const std::wstring name(sourceName);
  // Succeeds for a source nobody registered too: the event is then logged
  // without its message file, and Event Viewer shows the text as a bare
  // insertion string.
  const HANDLE source = RegisterEventSourceW(nullptr, name.c_str());
  if (source == nullptr) {
    RaiseLastOSError();
  }
  return {*this, reinterpret_cast<EventSource::Raw>(source)};
}

void Win32EventLog::ReportError(const EventSource& source, std::uint32_t eventId, std::wstring_view text) {
  const std::wstring insertion(text);
  const wchar_t* strings[] = {insertion.c_str()};
  if (!ReportEventW(Native<HANDLE>(source), EVENTLOG_ERROR_TYPE, 0, eventId, nullptr, 1, 0, strings, nullptr)) {
    RaiseLastOSError();
  }
}

void Win32EventLog::Close(EventSource::Raw source) noexcept { DeregisterEventSource(Native<HANDLE>(source)); }

}  // namespace servicelauncher
