// An event log that records the error events reported to it. Its calls can
// be told to fail: RegisterSource, ReportError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/EventLog.h"
#include "tests/fakes/InjectedFailures.h"
#include "tests/fakes/OpenHandleCount.h"

namespace servicelauncher {

class FakeEventLog final : public IEventLog, public InjectedFailures, public OpenHandleCount {
 public:
  struct Event {
    std::wstring Source;
    std::uint32_t EventId = 0;
    std::wstring Text;
  };

  [[nodiscard]] EventSource RegisterSource(std::wstring_view sourceName) override {
    MaybeFail("RegisterSource");
    Sources_.emplace_back(sourceName);
    CountOpened();
    return {*this, Sources_.size()};
  }
  void ReportError(const EventSource& source, std::uint32_t eventId, std::wstring_view text) override {
    MaybeFail("ReportError");
    Errors.push_back({Sources_.at(source.Get() - 1), eventId, std::wstring(text)});
  }

  // The error events, with the source each was reported through.
  std::vector<Event> Errors;

 protected:
  void Close(EventSource::Raw /*source*/) noexcept override { CountClosed(); }

 private:
  std::vector<std::wstring> Sources_;
};

}  // namespace servicelauncher
