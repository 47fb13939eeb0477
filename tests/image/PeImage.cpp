/*
 * Reads a PE executable from a byte vector by following the offsets in its headers. The
 * constructor checks the signatures and stores where the optional header and section table start;
 * the later lookups depend on those positions. A lookup takes a directory's address from
 * DirectoryRva, turns it into a file position with FileOffset, and reads fields through U16 and
 * U32. An absent directory gives an empty result, while an address that no section covers throws.
 */
#include "tests/image/PeImage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr std::uint16_t DosSignature = 0x5A4D;     // "MZ"
constexpr std::uint32_t NtSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::size_t FileHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::size_t ImportDescriptorSize = 20;
constexpr std::size_t ImportDirectory = 1;
constexpr std::size_t ResourceDirectory = 2;
constexpr std::uint32_t HighBit = 0x80000000;

}  // namespace

PeImage::PeImage(std::vector<std::uint8_t> bytes) : Bytes_(std::move(bytes)) {
  if (U16(0) != DosSignature) {
    throw std::runtime_error("no MZ header");
  }
  const std::size_t nt = U32(0x3C);
  if (U32(nt) != NtSignature) {
    throw std::runtime_error("no PE header");
  }
  Machine_ = U16(nt + 4);
  SectionCount_ = U16(nt + 4 + 2);
  OptionalHeader_ = nt + 4 + FileHeaderSize;
  // The optional header's size varies, so the section table is found from the size stored in the
  // file header. With nt at 0x80 and a size of 0xE0, the optional header is at 0x98 and the
  // sections at 0x178.
  Sections_ = OptionalHeader_ + U16(nt + 4 + 16);
  Magic_ = U16(OptionalHeader_);
  if (Magic_ != Pe32Magic && Magic_ != Pe32PlusMagic) {
    throw std::runtime_error("unknown optional header");
  }
  Subsystem_ = U16(OptionalHeader_ + 68);
}

PeImage PeImage::FromFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  return PeImage(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
}

std::vector<std::string> PeImage::ImportedDlls() const {
  std::vector<std::string> names;
  const std::uint32_t rva = DirectoryRva(ImportDirectory);
  if (rva == 0) {
    return names;
  }
  for (std::size_t at = FileOffset(rva);; at += ImportDescriptorSize) {
    const std::uint32_t nameRva = U32(at + 12);
    // The import table carries no count; a descriptor with a zero name address ends it.
    if (nameRva == 0) {
      return names;
    }
    std::string name;
    for (std::size_t i = FileOffset(nameRva); Bytes_.at(i) != 0; ++i) {
      name += static_cast<char>(Bytes_[i]);
    }
    names.push_back(std::move(name));
  }
}

std::optional<std::string> PeImage::Resource(std::uint32_t type, std::uint32_t id) const {
  const std::uint32_t rva = DirectoryRva(ResourceDirectory);
  if (rva == 0) {
    return std::nullopt;
  }
  const std::size_t base = FileOffset(rva);
  // Type, then id, then the first language: three levels of directories.
  const auto byType = ResourceEntry(base, 0, type);
  // A set high bit means the entry leads to another directory, as the first two levels must; the
  // language level must instead lead to a data entry.
  if (!byType || (*byType & HighBit) == 0) {
    return std::nullopt;
  }
  const auto byId = ResourceEntry(base, *byType & ~HighBit, id);
  if (!byId || (*byId & HighBit) == 0) {
    return std::nullopt;
  }
  const auto byLanguage = ResourceEntry(base, *byId & ~HighBit, std::nullopt);
  if (!byLanguage || (*byLanguage & HighBit) != 0) {
    return std::nullopt;
  }
  const std::size_t entry = base + *byLanguage;
  // Directory offsets are relative to the resource base, but the data entry holds an RVA, so it
  // needs translating.
  const std::size_t data = FileOffset(U32(entry));
  const std::uint32_t size = U32(entry + 4);
  if (data + size > Bytes_.size()) {
    throw std::runtime_error("resource beyond the end of the file");
  }
  return std::string(Bytes_.begin() + static_cast<std::ptrdiff_t>(data),
                     Bytes_.begin() + static_cast<std::ptrdiff_t>(data + size));
}

std::uint16_t PeImage::U16(std::size_t offset) const {
  if (offset + 2 > Bytes_.size()) {
    throw std::runtime_error("PE structure beyond the end of the file");
  }
  return static_cast<std::uint16_t>(Bytes_[offset] | (Bytes_[offset + 1] << 8));
}

std::uint32_t PeImage::U32(std::size_t offset) const { return U16(offset) | (std::uint32_t{U16(offset + 2)} << 16); }

// Maps a loaded address to its place in the file: with a section at RVA 0x1000 stored at 0x400,
// 0x1234 becomes 0x634.
std::size_t PeImage::FileOffset(std::uint32_t rva) const {
  for (std::size_t i = 0; i < SectionCount_; ++i) {
    const std::size_t section = Sections_ + i * SectionHeaderSize;
    const std::uint32_t start = U32(section + 12);
    const std::uint32_t size = std::max(U32(section + 8), U32(section + 16));
    // Testing the start first keeps the unsigned subtraction from wrapping.
    if (rva >= start && rva - start < size) {
      return std::size_t{rva - start} + U32(section + 20);
    }
  }
  throw std::runtime_error("address outside every section");
}

std::uint32_t PeImage::DirectoryRva(std::size_t index) const {
  // The data directories follow the fields that PE32+ widens to 64 bits.
  const std::size_t count = OptionalHeader_ + (Magic_ == Pe32PlusMagic ? 108 : 92);
  // A directory past the stored count reads as 0, which callers take as absent.
  if (index >= U32(count)) {
    return 0;
  }
  return U32(count + 4 + index * 8);
}

std::optional<std::uint32_t> PeImage::ResourceEntry(std::size_t base, std::uint32_t directory,
                                                    std::optional<std::uint32_t> id) const {
  const std::size_t at = base + directory;
  const std::size_t entries = std::size_t{U16(at + 12)} + U16(at + 14);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = at + 16 + i * 8;
    const std::uint32_t name = U32(entry);
    // Without an id the first entry wins; with one, entries identified by a string, marked by the
    // high bit, are passed over.
    if (!id || ((name & HighBit) == 0 && name == *id)) {
      return U32(entry + 4);
    }
  }
  return std::nullopt;
}

std::uint32_t LittleEndian(std::string_view data, std::size_t offset, std::size_t size) {
  // Checking the offset first keeps the subtraction from wrapping.
  if (offset > data.size() || size > data.size() - offset) {
    throw std::runtime_error("resource data cut short");
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The cast to an unsigned byte prevents sign extension; bytes 34 12 give 0x1234.
    value |= std::uint32_t{static_cast<std::uint8_t>(data[offset + i])} << (8 * i);
  }
  return value;
}
