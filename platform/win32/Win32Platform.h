// The real platform. Most members make one Win32 call and nothing more; the
// prompt builds its dialog template in memory and runs it, and a few others
// call twice to size a buffer or to fetch the handle they act on, and the
// message pump loops until the queue is empty. The restart queue's mutex is
// made with a security descriptor built from its text form, and its owner read
// back as text.
#pragma once

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/EventLog.h"
#include "platform/FileSystem.h"
#include "platform/MutexApi.h"
#include "platform/Registry.h"
#include "platform/ServiceApi.h"
#include "platform/StandardError.h"
#include "platform/UserInterface.h"
#include "platform/WindowStation.h"
#include "platform/win32/UniqueAny.h"

namespace servicelauncher {

class Win32ServiceApi final : public IServiceApi {
 public:
  [[nodiscard]] ScHandle OpenManager(std::wstring_view machineName, std::uint32_t access) override;
  [[nodiscard]] ScHandle OpenServiceByName(const ScHandle& manager, std::wstring_view serviceName,
                                           std::uint32_t access) override;
  [[nodiscard]] std::uint32_t QueryCurrentState(const ScHandle& service) override;
  void SendControl(const ScHandle& service, std::uint32_t control) override;
  void StartWithArguments(const ScHandle& service, std::span<const std::wstring> arguments) override;

 protected:
  void Close(ScHandle::Raw handle) noexcept override;
};

class Win32Registry final : public IRegistry {
 public:
  [[nodiscard]] RegKey OpenLocalMachineKey(std::wstring_view subKey, std::uint32_t access) override;
  [[nodiscard]] RegValue QueryValue(const RegKey& key, std::wstring_view valueName, std::uint32_t capacity) override;

 protected:
  void Close(RegKey::Raw key) noexcept override;
};

class Win32FileSystem final : public IFileSystem {
 public:
  [[nodiscard]] std::optional<std::uint32_t> Attributes(std::wstring_view path) override;
  [[nodiscard]] bool CanOpenFolder(std::wstring_view path) override;
  [[nodiscard]] bool MakeFolder(std::wstring_view path) override;
};

class Win32Environment final : public IEnvironment {
 public:
  [[nodiscard]] std::wstring Variable(std::wstring_view name) override;
};

class Win32Clock final : public IClock {
 public:
  [[nodiscard]] std::uint64_t PerformanceCount() noexcept override;
  [[nodiscard]] std::uint64_t PerformanceFrequency() noexcept override;
  void Sleep(std::uint32_t milliseconds) noexcept override;
};

class Win32UserInterface final : public IUserInterface {
 public:
  void ShowError(std::wstring_view caption, std::wstring_view text) override;
  [[nodiscard]] std::optional<std::wstring> Prompt(std::wstring_view caption, std::wstring_view prompt,
                                                   std::wstring_view defaultAnswer) override;
  void ProcessMessages() override;
};

class Win32WindowStation final : public IWindowStation {
 public:
  [[nodiscard]] bool IsVisible() override;
  [[nodiscard]] std::uint32_t SessionId() override;
  [[nodiscard]] std::optional<std::uint32_t> StartupShowCommand() noexcept override;
};

class Win32EventLog final : public IEventLog {
 public:
  [[nodiscard]] EventSource RegisterSource(std::wstring_view sourceName) override;
  void ReportError(const EventSource& source, std::uint32_t eventId, std::wstring_view text) override;

 protected:
  void Close(EventSource::Raw source) noexcept override;
};

class Win32StandardError final : public IStandardError {
 public:
  [[nodiscard]] bool IsRedirected() override;
  void Write(std::string_view bytes) override;
};

class Win32MutexApi final : public IMutexApi {
 public:
  [[nodiscard]] MutexHandle CreateAdministratorsMutex(std::wstring_view name) override;
  [[nodiscard]] std::optional<std::wstring> OwnerSid(const MutexHandle& mutex) override;
  [[nodiscard]] MutexWait Wait(const MutexHandle& mutex, std::uint32_t timeoutMs) override;
  void Release(const MutexHandle& mutex) noexcept override;

 protected:
  void Close(MutexHandle::Raw mutex) noexcept override;
};

}  // namespace servicelauncher
