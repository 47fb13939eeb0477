// The seam's handles keep a Win32 handle as a number, so that portable code
// and the fakes need no Windows types; the Win32 members turn it back into
// the type their calls take.
#pragma once

#include <cstdint>

#include "platform/OwnedHandle.h"

namespace servicelauncher {

template <class Handle>
[[nodiscard]] Handle Native(std::uintptr_t raw) noexcept {
  return reinterpret_cast<Handle>(raw);
}

template <class Handle, class Owner>
[[nodiscard]] Handle Native(const OwnedHandle<Owner>& handle) noexcept {
  return Native<Handle>(handle.Get());
}

}  // namespace servicelauncher
