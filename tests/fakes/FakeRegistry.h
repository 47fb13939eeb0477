// A registry holding at most the product key; records opens and closes.
// OpenKey can be told to fail.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ProductFacts.h"
#include "platform/Registry.h"
#include "platform/WinConstants.h"
#include "tests/fakes/InjectedFailures.h"
#include "tests/fakes/OpenHandleCount.h"
#include "tests/support/TestWinConstants.h"

namespace servicelauncher {

class FakeRegistry final : public IRegistry, public InjectedFailures, public OpenHandleCount {
 public:
  struct StoredValue {
    std::uint32_t Type = REG_DWORD;
    std::vector<std::uint8_t> Data;
  };

  [[nodiscard]] RegKey OpenLocalMachineKey(std::wstring_view subKey, std::uint32_t access) override {
    Opens.push_back(access);
    if (InjectedError("OpenKey") || !KeyExists || subKey != ProductKey) {
      return {};
    }
    CountOpened();
    return {*this, 1};
  }
  [[nodiscard]] RegValue QueryValue(const RegKey& /*key*/, std::wstring_view valueName,
                                    std::uint32_t capacity) override {
    const auto found = Values.find(std::wstring(valueName));
    if (found == Values.end()) {
      return {ERROR_FILE_NOT_FOUND, 0, {}};
    }
    const StoredValue& stored = found->second;
    // Capacity 0 asks for the type alone and succeeds whatever the size. Otherwise 5 stored bytes
    // against a capacity of 4 give ERROR_MORE_DATA with the type but no bytes, while 4 bytes fit.
    if (capacity != 0 && stored.Data.size() > capacity) {
      return {ERROR_MORE_DATA, stored.Type, {}};
    }
    return {ERROR_SUCCESS, stored.Type, capacity == 0 ? std::vector<std::uint8_t>{} : stored.Data};
  }

  static StoredValue Dword(std::uint32_t value) {
    // Lowest byte first, as Windows stores a REG_DWORD: 0x01020304 becomes 04 03 02 01.
    return {REG_DWORD,
            {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
  }

  bool KeyExists = true;
  // Names are matched by exact case here, unlike in the Windows registry.
  std::map<std::wstring, StoredValue> Values;
  std::vector<std::uint32_t> Opens;

 protected:
  void Close(RegKey::Raw /*key*/) noexcept override { CountClosed(); }
};

}  // namespace servicelauncher
