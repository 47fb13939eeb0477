/*
 * Reads the whole log in one go, cuts it at each CRLF and splits each line at its tabs into an
 * event. Bytes stay UTF-8 until a line is split; then just the fields after the kind are widened.
 * A log that cannot be opened reads as empty text and so gives no events.
 */
#include "tests/standin/StandInLog.h"

#include <string_view>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

[[nodiscard]] std::wstring Wide(std::string_view text) {
  if (text.empty()) {
    // MultiByteToWideChar fails for a length of 0, so empty text, such as an empty start argument,
    // is answered here.
    return {};
  }
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

[[nodiscard]] std::string ReadWholeFile(const std::wstring& path) {
  // The service may be appending while we read: share everything.
  const UniqueHFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return {};
  }
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return content;
}

// For example, "1500", "state" and "4" joined by tabs give Tick 1500, Kind "state" and Fields
// {"4"}. A first field that does not begin with a number makes std::stoull throw.
[[nodiscard]] StandInEvent ParseLine(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    // For the last field tab is npos; the huge count is cut to the end of the line.
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string_view::npos) {
      break;
    }
    at = tab + 1;
  }
  StandInEvent event;
  event.Tick = std::stoull(std::string(fields[0]));
  if (fields.size() > 1) {
    event.Kind = fields[1];
  }
  for (std::size_t i = 2; i < fields.size(); ++i) {
    event.Fields.push_back(Wide(fields[i]));
  }
  return event;
}

}  // namespace

std::vector<StandInEvent> ReadStandInLog(const std::wstring& path) {
  const std::string content = ReadWholeFile(path);
  std::vector<StandInEvent> events;
  // A line without its line break is still being written: leave it out.
  for (std::size_t at = 0, end = 0; (end = content.find("\r\n", at)) != std::string::npos; at = end + 2) {
    events.push_back(ParseLine(std::string_view(content).substr(at, end - at)));
  }
  return events;
}

}  // namespace servicelauncher
