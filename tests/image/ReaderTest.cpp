// The image reader's own checks: what is not an image, or not a version
// resource, is refused instead of read past its end.
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/image/PeImage.h"
#include "tests/image/VersionResource.h"

namespace {

// The reader refuses what is not an image instead of reading past its end.
TEST(PeImageReader, RefusesWhatIsNotAnImage) {
  std::vector<std::uint8_t> peOutsideTheFile(64, 0);
  peOutsideTheFile[0] = 'M';
  peOutsideTheFile[1] = 'Z';
  peOutsideTheFile[0x3C] = 0xF0;  // e_lfanew past the end

  const std::vector<std::vector<std::uint8_t>> cases = {
      {}, {'M'}, {'Z', 'M', 0, 0}, peOutsideTheFile, std::vector<std::uint8_t>(4096, 0)};
  for (const auto& bytes : cases) {
    EXPECT_THROW(PeImage{bytes}, std::runtime_error) << bytes.size() << " bytes";
  }
}

// A version resource whose lengths point past its end is refused, and one
// without the fixed part is not taken for a version.
TEST(VersionResourceReader, RefusesWhatIsNotAVersionResource) {
  using namespace std::string_view_literals;
  const std::vector<std::string_view> cases = {
      ""sv,
      "\x06\x00"sv,                                          // cut inside the header
      "\xFF\x00\x00\x00\x00\x00V\x00S\x00\x00\x00"sv,        // longer than the data
      "\x0C\x00\x00\x00\x00\x00V\x00\x00\x00\x00\x00"sv,     // another key, no value
      "\x0C\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv,  // value longer than the node
  };
  for (const std::string_view data : cases) {
    EXPECT_THROW(static_cast<void>(ReadVersionResource(data)), std::runtime_error) << data.size() << " bytes";
  }
}

}  // namespace
