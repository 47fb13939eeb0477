// Ownership of a Win32 handle the seam does not cover, in one line per kind:
//   using UniqueHandle = UniqueAny<HANDLE, CloseHandle>;
// The empty value is null, as most Win32 calls report failure. A call that
// reports it with INVALID_HANDLE_VALUE instead (CreateFileW) must have that
// mapped to nullptr before its result is owned.
#pragma once

#include <memory>
#include <type_traits>

namespace servicelauncher {

template <auto Close>
struct CloseWith {
  template <class Handle>
  void operator()(Handle handle) const noexcept {
    Close(handle);
  }
};

template <class Handle, auto Close>
using UniqueAny = std::unique_ptr<std::remove_pointer_t<Handle>, CloseWith<Close>>;

}  // namespace servicelauncher
