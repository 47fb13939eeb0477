#include <gtest/gtest.h>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

// Counts instead of closing, so that any value can stand in for a handle; a
// close function is a plain function, so the count lives out here.
int Closes = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
void CountClose(HANDLE /*handle*/) noexcept { ++Closes; }

using NullWhenEmpty = UniqueAny<HANDLE, CountClose>;
using InvalidWhenEmpty = UniqueAny<HANDLE, CountClose, InvalidHandleValue>;

// Whichever of the two failure values a call reports, an owner of either
// kind holds no handle: it tests as empty and closes nothing.
TEST(UniqueAnyTest, NullAndInvalidHandleValueAreNoHandleForEitherKindOfOwner) {
  for (const HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    Closes = 0;
    {
      NullWhenEmpty nullWhenEmpty(none);
      InvalidWhenEmpty invalidWhenEmpty(none);
      EXPECT_FALSE(nullWhenEmpty) << none;
      EXPECT_FALSE(invalidWhenEmpty) << none;
      nullWhenEmpty.reset();
      invalidWhenEmpty.reset();
    }
    EXPECT_EQ(Closes, 0) << none;
  }
}

TEST(UniqueAnyTest, AnEmptyOwnerHoldsItsKindsValueAndAHandleIsClosedOnce) {
  // Any address stands in for a handle: it is neither of the failure values.
  int object = 0;
  const HANDLE handle = &object;
  Closes = 0;
  {
    InvalidWhenEmpty released(handle);
    EXPECT_TRUE(released);
    EXPECT_EQ(released.release(), handle);
    EXPECT_EQ(released.get(), INVALID_HANDLE_VALUE);

    NullWhenEmpty replaced(handle);
    HANDLE* const slot = replaced.put();
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(*slot, nullptr);
    *slot = handle;
  }
  EXPECT_EQ(Closes, 2);
}

}  // namespace

}  // namespace servicelauncher
