// A Windows executable read as plain bytes, so that its headers, imports and
// resources can be checked on any system, whatever machine it was built for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The little-endian number of `size` bytes (at most 4) at `offset` in a
// resource's data; throws std::runtime_error when the data ends before it.
[[nodiscard]] std::uint32_t LittleEndian(std::string_view data, std::size_t offset, std::size_t size);

class PeImage {
 public:
  // Throws std::runtime_error when the bytes are not a well-formed PE image;
  // every structure is bounds-checked as it is read.
  explicit PeImage(std::vector<std::uint8_t> bytes);
  [[nodiscard]] static PeImage FromFile(const std::string& path);

  // IMAGE_FILE_MACHINE_I386 (0x14C) or IMAGE_FILE_MACHINE_AMD64 (0x8664), ...
  [[nodiscard]] std::uint16_t Machine() const noexcept { return Machine_; }
  // 0x10B for PE32, 0x20B for PE32+.
  [[nodiscard]] std::uint16_t OptionalHeaderMagic() const noexcept { return Magic_; }
  // IMAGE_SUBSYSTEM_WINDOWS_GUI is 2.
  [[nodiscard]] std::uint16_t Subsystem() const noexcept { return Subsystem_; }

  // The DLL names of the import table, as written.
  [[nodiscard]] std::vector<std::string> ImportedDlls() const;
  // The data of the resource of this numeric type and id (first language), if any.
  [[nodiscard]] std::optional<std::string> Resource(std::uint32_t type, std::uint32_t id) const;

 private:
  [[nodiscard]] std::uint16_t U16(std::size_t offset) const;
  [[nodiscard]] std::uint32_t U32(std::size_t offset) const;
  [[nodiscard]] std::size_t FileOffset(std::uint32_t rva) const;
  [[nodiscard]] std::uint32_t DirectoryRva(std::size_t index) const;
  // The offset (from the resource section) of the entry with this id in the
  // resource directory at `directory`, if there is one.
  [[nodiscard]] std::optional<std::uint32_t> ResourceEntry(std::size_t base, std::uint32_t directory,
                                                           std::optional<std::uint32_t> id) const;

  std::vector<std::uint8_t> Bytes_;
  std::uint16_t Machine_ = 0;
  std::uint16_t Magic_ = 0;
  std::uint16_t Subsystem_ = 0;
  std::size_t OptionalHeader_ = 0;
  std::size_t Sections_ = 0;
  std::uint16_t SectionCount_ = 0;
};
