// The shipped exe itself: its headers, its manifest and what it imports.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"
#include "tests/e2e/TestEnvironment.h"

namespace {

[[nodiscard]] std::vector<char> ReadFileBytes(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the exe");
  }
  std::vector<char> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  // Closed before the result is judged, so the throw below leaves no handle open.
  CloseHandle(file);
  if (!ok || read != bytes.size()) {
    throw std::runtime_error("cannot read the exe");
  }
  return bytes;
}

// The PE image as the file holds it: headers checked for size as they are read.
class PeFile {
 public:
  // The DOS header comes first, because its e_lfanew tells where the NT headers start; NtOffset_
  // has to be set before the first call of Nt().
  explicit PeFile(std::vector<char> bytes) : Bytes_(std::move(bytes)) {
    const auto& dos = At<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) {
      throw std::runtime_error("no MZ header");
    }
    NtOffset_ = static_cast<std::size_t>(dos.e_lfanew);
    if (Nt().Signature != IMAGE_NT_SIGNATURE) {
      throw std::runtime_error("no PE header");
    }
  }

  // Reads with the 32-bit layout whatever the file is. Machine, Magic and Subsystem lie at the
  // same offsets in a 64-bit image, so tests on them still see the real values; the data
  // directories do not, so ImportedDlls needs a 32-bit image.
  [[nodiscard]] const IMAGE_NT_HEADERS32& Nt() const { return At<IMAGE_NT_HEADERS32>(NtOffset_); }

  // The DLL names of the import table, as written.
  [[nodiscard]] std::vector<std::string> ImportedDlls() const {
    const IMAGE_DATA_DIRECTORY& directory = Nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (directory.VirtualAddress == 0) {
      return names;
    }
    // The walk ends at a descriptor whose Name is 0, the table's terminator; the Size in the
    // directory is not used.
    for (std::size_t at = Offset(directory.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto& descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(at);
      if (descriptor.Name == 0) {
        break;
      }
      const std::size_t name = Offset(descriptor.Name);
      // Name is an address too, of a string ending in a zero byte; strnlen stops at the end of the
      // file when that byte is missing.
      names.emplace_back(&Bytes_.at(name), strnlen(&Bytes_.at(name), Bytes_.size() - name));
    }
    return names;
  }

 private:
  // The reference points into Bytes_, so it is good only as long as this PeFile.
  template <class T>
  [[nodiscard]] const T& At(std::size_t offset) const {
    if (offset + sizeof(T) > Bytes_.size()) {
      throw std::runtime_error("PE structure beyond the end of the file");
    }
    return *reinterpret_cast<const T*>(Bytes_.data() + offset);
  }

  // A relative virtual address as a file offset, through the section it lies in.
  [[nodiscard]] std::size_t Offset(DWORD rva) const {
    // The section headers follow the optional header, whose length the file itself states. With
    // NtOffset_ at 128, 24 bytes up to the optional header and a SizeOfOptionalHeader of 224, the
    // first one is at 376.
    const std::size_t first =
        NtOffset_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + Nt().FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < Nt().FileHeader.NumberOfSections; ++i) {
      const auto& section = At<IMAGE_SECTION_HEADER>(first + i * sizeof(IMAGE_SECTION_HEADER));
      const DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
        // For a section loaded at 0x1000 and stored at 0x400, address 0x1234 becomes 0x234 + 0x400
        // = 0x634.
        return rva - section.VirtualAddress + section.PointerToRawData;
      }
    }
    throw std::runtime_error("address outside every section");
  }

  std::vector<char> Bytes_;
  std::size_t NtOffset_ = 0;
};

struct XmlElement {
  std::map<std::string, std::string> Attributes;
  std::string Text;
};

// Every element of this local name (any namespace prefix), with its
// attributes and the text up to its first child or end. Enough for a
// manifest; not a general XML parser.
[[nodiscard]] std::vector<XmlElement> ElementsNamed(std::string_view xml, std::string_view name) {
  std::vector<XmlElement> found;
  // The search goes on just behind each "<", not behind the whole element, so nested elements are
  // found too.
  for (std::size_t open = xml.find('<'); open != std::string_view::npos; open = xml.find('<', open + 1)) {
    const std::size_t close = xml.find('>', open);
    if (close == std::string_view::npos) {
      break;
    }
    std::string_view tag = xml.substr(open + 1, close - open - 1);
    // An end tag starts with "/", so its name comes out empty and matches no element asked for.
    const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/"), tag.size());
    std::string_view tagName = tag.substr(0, nameEnd);
    if (const std::size_t colon = tagName.find(':'); colon != std::string_view::npos) {
      tagName.remove_prefix(colon + 1);
    }
    if (tagName != name) {
      continue;
    }
    XmlElement element;
    // The name runs back from "=" to the last blank, the value on to the next quote of the same
    // kind. In the tag a id="x=y" the "=" is at 4, the name starts at 2 and the value fills 6 to
    // 8; going on at 10, behind the closing quote, passes over the "=" inside the value.
    for (std::size_t at = nameEnd; (at = tag.find('=', at)) != std::string_view::npos;) {
      const std::size_t nameStart = tag.find_last_of(" \t\r\n", at) + 1;
      const char quote = tag[at + 1];
      const std::size_t valueEnd = tag.find(quote, at + 2);
      element.Attributes[std::string(tag.substr(nameStart, at - nameStart))] =
          std::string(tag.substr(at + 2, valueEnd - at - 2));
      at = valueEnd + 1;
    }
    if (!tag.ends_with('/')) {
      element.Text = std::string(xml.substr(close + 1, xml.find('<', close) - close - 1));
    }
    found.push_back(std::move(element));
  }
  return found;
}

[[nodiscard]] std::string Lower(std::string text) {
  // Only ASCII letters change, whatever the locale: 'R' gives 82 - 65 + 97 = 114, 'r'.
  std::ranges::transform(text, text.begin(), [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; });
  return text;
}

// The manifest as Windows reads it when it starts the program.
[[nodiscard]] std::string EmbeddedManifest() {
  // Mapped for its resources only: none of the exe's code runs and no DLL it imports is loaded.
  const HMODULE image =
      LoadLibraryExW(LauncherExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) {
    throw std::runtime_error("LoadLibraryExW failed");
  }
  std::string text;
  if (const HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const HGLOBAL loaded = LoadResource(image, resource);
    const char* data = static_cast<const char*>(LockResource(loaded));
    if (data != nullptr) {
      // Copied while the image is loaded, as data points into the mapping that FreeLibrary
      // releases. Without the resource the text stays empty, and Manifest::SetUp fails on that.
      text.assign(data, SizeofResource(image, resource));
    }
  }
  FreeLibrary(image);
  return text;
}

TEST(ExecutableImage, IsA32BitGuiProgram) {
  const PeFile exe(ReadFileBytes(LauncherExe()));

  EXPECT_EQ(exe.Nt().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(exe.Nt().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_EQ(exe.Nt().OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(ExecutableImage, ImportsSystemDllsOnly) {
  const PeFile exe(ReadFileBytes(LauncherExe()));
  wchar_t systemFolder[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);

  const std::vector<std::string> dlls = exe.ImportedDlls();

  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(dlls.empty());
  for (const std::string& dll : dlls) {
    const std::string name = Lower(dll);
    // The run-time of the compiler must be linked in, never shipped beside the exe.
    EXPECT_FALSE(name.starts_with("libstdc++") || name.starts_with("libgcc") || name.starts_with("libwinpthread"))
        << dll;
    EXPECT_TRUE(FileExists(std::wstring(systemFolder) + L'\\' + std::wstring(dll.begin(), dll.end())))
        << dll << " is not a system DLL";
  }
}

class Manifest : public testing::Test {
 protected:
  void SetUp() override {
    Text_ = EmbeddedManifest();
    ASSERT_FALSE(Text_.empty()) << "no RT_MANIFEST resource 1";
  }
  [[nodiscard]] std::vector<XmlElement> Elements(std::string_view name) const { return ElementsNamed(Text_, name); }

 private:
  std::string Text_;
};

TEST_F(Manifest, AlwaysAsksForElevation) {
  const auto level = Elements("requestedExecutionLevel");
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0].Attributes.at("level"), "requireAdministrator");
  EXPECT_EQ(level[0].Attributes.at("uiAccess"), "false");
}

TEST_F(Manifest, IsAwareOfTheDpiOfEachMonitor) {
  const auto aware = Elements("dpiAware");
  const auto awareness = Elements("dpiAwareness");
  ASSERT_EQ(aware.size(), 1u);
  ASSERT_EQ(awareness.size(), 1u);
  // dpiAwareness wins on the Windows versions that know it and dpiAware serves older ones, so both
  // are checked. Case is folded, but blanks around the value would fail.
  EXPECT_EQ(Lower(aware[0].Text), "true/pm");
  EXPECT_EQ(Lower(awareness[0].Text), "permonitor");
}

TEST_F(Manifest, BindsToCommonControls6) {
  // A list rather than a set, so that a second binding fails the test even with the same version.
  std::vector<std::string> versions;
  for (const XmlElement& identity : Elements("assemblyIdentity")) {
    // Identities of other assemblies are passed over, and contains() keeps at() from throwing on
    // one without a name.
    if (identity.Attributes.contains("name") && identity.Attributes.at("name") == "Microsoft.Windows.Common-Controls") {
      versions.push_back(identity.Attributes.at("version"));
    }
  }
  EXPECT_EQ(versions, std::vector<std::string>{"6.0.0.0"});
}

TEST_F(Manifest, ListsVistaTo10AsSupported) {
  std::set<std::string> ids;
  for (const XmlElement& os : Elements("supportedOS")) {
    ids.insert(Lower(os.Attributes.at("Id")));
  }
  // Equality, not inclusion: an id beyond these five fails as well, while order and repeats do not
  // matter.
  EXPECT_EQ(ids, (std::set<std::string>{
                     "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                     "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                     "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                     "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                     "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
                 }));
}

}  // namespace
