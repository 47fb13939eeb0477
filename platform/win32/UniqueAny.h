// Ownership of the Win32 handles the seam does not cover, after WIL's
// unique_any: the kind of handle, the call that closes it and the value an
// empty owner holds are all part of the type, so no caller maps a failure
// value by hand, and put() hands the owner straight to a call that returns
// the handle through an out-parameter. Each kind the launcher uses is named
// once, below.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

template <class Handle>
[[nodiscard]] constexpr Handle NullHandle() noexcept {
  return nullptr;
}

// Not a constant expression (the SDK casts -1), hence a function, as in WIL.
[[nodiscard]] inline HANDLE InvalidHandleValue() noexcept { return INVALID_HANDLE_VALUE; }

// As in WIL's handle policies, a HANDLE is no handle when it is null or
// INVALID_HANDLE_VALUE alike, whichever of the two the call that made it
// reports failure with: an owner that was handed the other one neither tests
// as valid nor closes it. Other kinds have null alone.
template <class Handle>
[[nodiscard]] bool IsHandle(Handle handle) noexcept {
  if constexpr (std::is_same_v<Handle, HANDLE>) {
    return handle != nullptr && handle != InvalidHandleValue();
  } else {
    return handle != nullptr;
  }
}

// Empty gives the value an empty owner holds, which is what get() and
// release() hand out when there is no handle.
template <class Handle, auto Close, auto Empty = NullHandle<Handle>>
class UniqueAny {
 public:
  UniqueAny() noexcept = default;
  explicit UniqueAny(Handle handle) noexcept : Handle_(handle) {}
  UniqueAny(UniqueAny&& other) noexcept : Handle_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  ~UniqueAny() { reset(); }

  [[nodiscard]] Handle get() const noexcept { return Handle_; }
  [[nodiscard]] explicit operator bool() const noexcept { return IsHandle(Handle_); }

  // Closes what is held, if anything, and holds handle instead.
  void reset(Handle handle = Empty()) noexcept {
    const Handle old = std::exchange(Handle_, handle);
    if (IsHandle(old)) {
      Close(old);
    }
  }
  [[nodiscard]] Handle release() noexcept { return std::exchange(Handle_, Empty()); }
  // Closes what is held and gives the address for a call to store a new one in.
  [[nodiscard]] Handle* put() noexcept {
    reset();
    return &Handle_;
  }

 private:
  Handle Handle_ = Empty();
};

// The screen's device context, as GetDC(nullptr) gives it.
inline void ReleaseScreenDc(HDC dc) noexcept { ReleaseDC(nullptr, dc); }

// Most calls report failure with null; CreateFileW with INVALID_HANDLE_VALUE,
// which its owner holds when empty.
using UniqueHFile = UniqueAny<HANDLE, CloseHandle, InvalidHandleValue>;
using UniqueScreenDc = UniqueAny<HDC, ReleaseScreenDc>;
// Memory that FormatMessageW allocates for its text.
using UniqueLocalString = UniqueAny<wchar_t*, LocalFree>;
// A security descriptor that ConvertStringSecurityDescriptorToSecurityDescriptorW
// or GetSecurityInfo allocated.
using UniqueSecurityDescriptor = UniqueAny<PSECURITY_DESCRIPTOR, LocalFree>;

}  // namespace servicelauncher
