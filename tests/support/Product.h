// The product as the Windows-side tests meet it: its service, its settings
// key and how long the launcher polls it.
#pragma once

#include <cstdint>

namespace servicelauncher {

inline constexpr wchar_t ProductServiceName[] = L"GlyphtagApplyIconService";
// Under HKEY_LOCAL_MACHINE, in either registry view.
inline constexpr wchar_t ProductKeyPath[] = L"Software\\Norvane\\Glyphtag.NET";

// 21 polls, each followed by a 200 ms wait.
inline constexpr std::uint64_t AllPollsMs = std::uint64_t{21} * 200;

}  // namespace servicelauncher
