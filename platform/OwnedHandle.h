// A move-only handle that closes itself through the interface that opened it,
// so that no path can leak it, and so that fakes can see every close. Handles
// declared in open order close in reverse: a service before its manager.
#pragma once

#include <cstdint>
#include <utility>

namespace servicelauncher {

template <class Owner>
class OwnedHandle {
 public:
  using Raw = std::uintptr_t;

  OwnedHandle() noexcept = default;
  OwnedHandle(Owner& owner, Raw raw) noexcept : Owner_(&owner), Raw_(raw) {}
  OwnedHandle(OwnedHandle&& other) noexcept : Owner_(other.Owner_), Raw_(std::exchange(other.Raw_, 0)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      Owner_ = other.Owner_;
      Raw_ = std::exchange(other.Raw_, 0);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Reset(); }

  [[nodiscard]] Raw Get() const noexcept { return Raw_; }
  [[nodiscard]] explicit operator bool() const noexcept { return Raw_ != 0; }

 private:
  void Reset() noexcept {
    if (Raw_ != 0) {
      Owner_->Close(std::exchange(Raw_, 0));
    }
  }

  Owner* Owner_ = nullptr;
  Raw Raw_ = 0;
};

}  // namespace servicelauncher
