// What the launcher knows about the product it restarts: its service, where
// its configuration and data live, and the names the launcher itself goes by.
#pragma once

#include <cstdint>
#include <string_view>

namespace servicelauncher {

// The only service the launcher touches.
inline constexpr std::wstring_view ServiceName = L"GlyphtagApplyIconService";

// The port "-r" restarts the service on, and the answer its prompt starts with.
inline constexpr std::int32_t DefaultServicePort = 51481;
// The port "-a" uses when none is configured.
inline constexpr std::int32_t FallbackServicePort = 8080;

// Where the configured port is kept, under HKEY_LOCAL_MACHINE in the 64-bit view.
inline constexpr std::wstring_view ProductKey = L"Software\\Norvane\\Glyphtag.NET";
inline constexpr std::wstring_view ServicePortValue = L"ServicePort";

// The maker and product levels under the user's application-data folder.
inline constexpr std::wstring_view ProductSubPath = L"Norvane\\Glyphtag.NET";

// The name of the machine-wide queue of restart sequences.
inline constexpr std::wstring_view RestartQueueName = L"Global\\ServiceLauncher.GlyphtagApplyIconService";
// Ample for an earlier run's whole sequence, yet bounded: that run may sit in
// its port prompt with nobody there to answer it.
inline constexpr std::uint32_t RestartQueueTimeoutMs = 60000;

// The Application log's source the launcher reports as. An installer
// registers it with the exe as its message file, and its uninstaller deletes
// the key by this name: a name only this product uses, so that removing it
// never takes another program's source with it.
inline constexpr std::wstring_view EventSourceName = L"Glyphtag.NET ServiceLauncher";

}  // namespace servicelauncher
