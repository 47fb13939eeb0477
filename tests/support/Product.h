// The product as the tests meet it: its names, taken from the launcher's own
// (common/ProductFacts.h) in the forms the tests' Win32 calls and paths want,
// and how long the launcher polls its service in all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ProductFacts.h"

namespace servicelauncher {

// Each views a whole string literal, so its data() ends in a NUL.
inline constexpr const wchar_t* ProductServiceName = ServiceName.data();
// Under HKEY_LOCAL_MACHINE, in either registry view.
inline constexpr const wchar_t* ProductKeyPath = ProductKey.data();
inline constexpr const wchar_t* ProductQueueName = RestartQueueName.data();
static_assert(ServiceName.data()[ServiceName.size()] == L'\0' && ProductKey.data()[ProductKey.size()] == L'\0' &&
              RestartQueueName.data()[RestartQueueName.size()] == L'\0');

// The maker's level of the product's folders, above the product's own.
inline constexpr std::wstring_view MakerFolderName = ProductSubPath.substr(0, ProductSubPath.find(L'\\'));
inline constexpr std::wstring_view ProductFolderName = ProductSubPath.substr(ProductSubPath.find(L'\\') + 1);

// The maker's and the product's folder under a base folder: "AppData" for
// the per-user folder the launcher makes, Program Files for where the
// installer recipes put the exe.
[[nodiscard]] inline std::wstring MakerFolderIn(const std::wstring& base) {
  return base + L'\\' + std::wstring(MakerFolderName);
}
[[nodiscard]] inline std::wstring ProductFolderIn(const std::wstring& base) {
  return base + L'\\' + std::wstring(ProductSubPath);
}

// Where an installer registers the launcher's event source, under
// HKEY_LOCAL_MACHINE.
[[nodiscard]] inline std::wstring EventSourceKey() {
  return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + std::wstring(EventSourceName);
}

// 21 polls, each followed by a 200 ms wait.
inline constexpr std::uint64_t AllPollsMs = std::uint64_t{21} * 200;

}  // namespace servicelauncher
