#include "tests/image/VersionResource.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/image/PeImage.h"

namespace {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t FixedFileInfoSize = 52;
constexpr std::uint16_t TextValue = 1;

[[nodiscard]] constexpr std::size_t Align4(std::size_t offset) noexcept { return (offset + 3) & ~std::size_t{3}; }

// Every node of a version resource has the same shape: its length, the length
// of its value, whether the value is text, a NUL-terminated UTF-16 key, the
// value, and its children, each starting on a 4-byte boundary.
struct Node {
  std::u16string Key;
  std::string_view Value;
  bool IsText = false;
  std::vector<Node> Children;
};

// UTF-16 up to the first NUL (or the end) of `bytes`.
[[nodiscard]] std::u16string Utf16(std::string_view bytes) {
  std::u16string text;
  for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
    const auto unit = static_cast<char16_t>(LittleEndian(bytes, at, 2));
    if (unit == u'\0') {
      break;
    }
    text.push_back(unit);
  }
  return text;
}

[[nodiscard]] Node ReadNode(std::string_view data, std::size_t start) {
  const std::size_t length = LittleEndian(data, start, 2);
  if (length < 6 || length > data.size() - start) {
    throw std::runtime_error("version resource node of a bad length");
  }
  const std::string_view node = data.substr(0, start + length);
  Node result;
  result.IsText = LittleEndian(node, start + 4, 2) == TextValue;
  std::size_t at = start + 6;
  for (char16_t unit = 0; (unit = static_cast<char16_t>(LittleEndian(node, at, 2))) != u'\0'; at += 2) {
    result.Key.push_back(unit);
  }
  at = Align4(at + 2);
  // A text value's length counts UTF-16 units, a binary one's bytes. Resource
  // compilers disagree on whether a text's length is in units or bytes, so a
  // text is read up to its NUL within the node; a binary value must fit.
  const std::size_t valueSize = std::size_t{LittleEndian(node, start + 2, 2)} * (result.IsText ? 2u : 1u);
  if (valueSize > 0) {
    if (at > node.size() || (!result.IsText && valueSize > node.size() - at)) {
      throw std::runtime_error("version resource value outside its node");
    }
    result.Value = node.substr(at, std::min(valueSize, node.size() - at));
    at = Align4(at + valueSize);
  }
  while (at < node.size()) {
    result.Children.push_back(ReadNode(node, at));
    at = Align4(at + LittleEndian(node, at, 2));
  }
  return result;
}

[[nodiscard]] std::string Dotted(std::uint32_t high, std::uint32_t low) {
  return std::to_string(high >> 16) + '.' + std::to_string(high & 0xFFFF) + '.' + std::to_string(low >> 16) + '.' +
         std::to_string(low & 0xFFFF);
}

}  // namespace

VersionResource ReadVersionResource(std::string_view data) {
  const Node root = ReadNode(data, 0);
  if (root.Key != u"VS_VERSION_INFO" || root.Value.size() < FixedFileInfoSize ||
      LittleEndian(root.Value, 0, 4) != FixedFileInfoSignature) {
    throw std::runtime_error("no VS_VERSION_INFO with a VS_FIXEDFILEINFO");
  }
  VersionResource version;
  version.FileVersion = Dotted(LittleEndian(root.Value, 8, 4), LittleEndian(root.Value, 12, 4));
  version.ProductVersion = Dotted(LittleEndian(root.Value, 16, 4), LittleEndian(root.Value, 20, 4));
  for (const Node& child : root.Children) {
    if (child.Key == u"StringFileInfo" && !child.Children.empty()) {
      for (const Node& string : child.Children.front().Children) {
        version.Strings[string.Key] = Utf16(string.Value);
      }
      break;
    }
  }
  return version;
}
