// The exe's stand-ins for the C++ library's throw helpers, linked here the
// way the exe links them: the errors the library raises still carry its text,
// the formatted one included, and still arrive as std::exception.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The text of what the call throws, as `catch (const std::exception&)` sees
// it. The tests pass volatile values, so that no compiler decides the outcome
// at compile time.
template <typename Call>
std::string WhatItThrows(Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

TEST(RuntimeReplacements, FormatsTheOutOfRangeTextWithItsNumbers) {
  volatile std::size_t position = 12345;
  const std::wstring_view text = L"abc";
  EXPECT_EQ(WhatItThrows([&] { static_cast<void>(text.substr(position)); }),
            "basic_string_view::substr: __pos (which is 12345) > __size (which is 3)");
}

TEST(RuntimeReplacements, FormatsTheLargestSize) {
  volatile std::size_t position = static_cast<std::size_t>(-1);
  const std::string_view text = "";
  EXPECT_EQ(WhatItThrows([&] { static_cast<void>(text.substr(position)); }),
            "basic_string_view::substr: __pos (which is " + std::to_string(static_cast<std::size_t>(-1)) +
                ") > __size (which is 0)");
}

TEST(RuntimeReplacements, CutsATextTooLongForItsBuffer) {
  const std::string format(1000, 'x');
  const std::string what = WhatItThrows([&] { std::__throw_out_of_range_fmt(format.c_str()); });
  EXPECT_FALSE(what.empty());
  EXPECT_LT(what.size(), format.size());
  EXPECT_EQ(what.find_first_not_of('x'), std::string::npos);
}

TEST(RuntimeReplacements, KeepsTheLibrarysTextForTheOtherHelpers) {
  volatile std::size_t index = 7;
  const std::vector<int> numbers = {1, 2, 3};
  EXPECT_NE(WhatItThrows([&] { static_cast<void>(numbers.at(index)); }).find("which is 7"), std::string::npos);
  EXPECT_EQ(WhatItThrows([] { std::__throw_length_error("too long"); }), "too long");
  EXPECT_EQ(WhatItThrows([] { std::__throw_invalid_argument("stoi"); }), "stoi");
}

TEST(RuntimeReplacements, KeepsTheTypesOfErrorsWithoutText) {
  EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
  EXPECT_THROW(std::__throw_bad_cast(), std::bad_cast);
  EXPECT_THROW(std::__throw_bad_typeid(), std::bad_typeid);
}

}  // namespace
