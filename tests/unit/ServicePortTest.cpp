/*
 * Checks how ReadServicePort turns the registry value ServicePort into a signed port number, using
 * a fake registry whose key, value and refused opens each test sets. A missing key or value, or a
 * key that cannot be opened, gives 8080; a value that is there but unusable raises
 * ERegistryException. Whatever the outcome, no key handle may stay open.
 */
#include <gtest/gtest.h>

#include "launcher/ServicePort.h"
#include "tests/fakes/FakeRegistry.h"
#include "tests/support/TestWinConstants.h"

namespace servicelauncher {

namespace {

// Without KEY_WOW64_64KEY a 32-bit process could be shown the separate 32-bit view and miss the
// value.
constexpr std::uint32_t ReadOnly64 = KEY_READ | KEY_WOW64_64KEY;

TEST(ReadServicePortTest, ReadsADwordInThe64BitViewOrFallsBackTo8080) {
  struct PortCase {
    const char* Name = nullptr;
    bool KeyExists = false;
    std::optional<FakeRegistry::StoredValue> Value;
    std::int32_t Expected = 0;
  };
  // A stored 0 is kept, not replaced by 8080, and 0xFFFFFFFF reads as -1. The short value has only
  // its two low bytes, lowest first: 0x1F41 = 8001, with the upper bytes zero.
  for (const auto& [name, keyExists, value, expected] :
       {PortCase{"dword", true, FakeRegistry::Dword(8081), 8081}, PortCase{"zero", true, FakeRegistry::Dword(0), 0},
        PortCase{"negative", true, FakeRegistry::Dword(0xFFFFFFFF), -1},
        PortCase{"short dword", true, FakeRegistry::StoredValue{REG_DWORD, {0x41, 0x1F}}, 8001},
        PortCase{"value missing", true, std::nullopt, 8080}, PortCase{"key missing", false, std::nullopt, 8080}}) {
    FakeRegistry registry;
    registry.KeyExists = keyExists;
    if (value) {
      registry.Values[L"ServicePort"] = *value;
    }
    EXPECT_EQ(ReadServicePort(registry), expected) << name;
    EXPECT_EQ(registry.Opens.front(), ReadOnly64) << name;
    EXPECT_EQ(registry.OpenHandles(), 0) << name;
  }
}

TEST(ReadServicePortTest, OpensWithNarrowerReadRightsWhenWiderOnesAreRefusedAndNothingPastTheLast) {
  constexpr std::uint32_t QueryAndEnumerate64 = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY;
  constexpr std::uint32_t QueryOnly64 = KEY_QUERY_VALUE | KEY_WOW64_64KEY;
  struct RefusalCase {
    const char* Name = nullptr;
    int Refused = 0;  // the first opens refused
    std::int32_t Expected = 0;
    std::vector<std::uint32_t> Opens;
  };
  // Both cases try the same three sets of rights. With two refusals the third open reads 9100;
  // with three, the stored 9100 is out of reach and 8080 is returned without an error.
  for (const auto& [name, refused, expected, opens] :
       {RefusalCase{"two refused", 2, 9100, {ReadOnly64, QueryAndEnumerate64, QueryOnly64}},
        RefusalCase{"all refused", 3, 8080, {ReadOnly64, QueryAndEnumerate64, QueryOnly64}}}) {
    FakeRegistry registry;
    registry.Values[L"ServicePort"] = FakeRegistry::Dword(9100);
    for (int nth = 0; nth < refused; ++nth) {
      registry.FailCall("OpenKey", ERROR_ACCESS_DENIED, nth);
    }
    EXPECT_EQ(ReadServicePort(registry), expected) << name;
    EXPECT_EQ(registry.Opens, opens) << name;
    EXPECT_EQ(registry.OpenHandles(), 0) << name;
  }
}

TEST(ReadServicePortTest, AValueThatIsNotAFourByteDwordRaisesTheMatchingRegistryError) {
  struct BadCase {
    const char* Name = nullptr;
    FakeRegistry::StoredValue Value;
    const wchar_t* Message = nullptr;
  };
  // Size decides the message. The short string fills exactly four bytes, so it is read and then
  // rejected for its type; the long string (10 bytes) and the qword (8 bytes) do not fit, so the
  // read itself fails.
  for (const auto& [name, value, message] :
       {BadCase{"short string", {REG_SZ, {'1', 0, 0, 0}}, L"Invalid data type for 'ServicePort'"},
        BadCase{
            "long string", {REG_SZ, {'8', 0, '0', 0, '8', 0, '1', 0, 0, 0}}, L"Failed to get data for 'ServicePort'"},
        BadCase{"qword", {REG_QWORD, {0x91, 0x1F, 0, 0, 0, 0, 0, 0}}, L"Failed to get data for 'ServicePort'"}}) {
    FakeRegistry registry;
    registry.Values[L"ServicePort"] = value;
    try {
      (void)ReadServicePort(registry);
      ADD_FAILURE() << name << " did not raise";
    } catch (const ERegistryException& error) {
      EXPECT_EQ(error.Message(), message) << name;
    }
    // The key must be closed on the way out of the exception as well.
    EXPECT_EQ(registry.OpenHandles(), 0) << name;
  }
}

}  // namespace

}  // namespace servicelauncher
