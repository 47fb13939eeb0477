// The shipped exes themselves, read from the built files: the machine they
// are for, their subsystem, their manifest and version resources, and what
// they import. Runs natively, so every architecture is checked on any machine.
//
//   image_tests --exe=x86:<path to ServiceLauncher.exe> --exe=x64:<path> [gtest options]
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/OnDemandDlls.h"
#include "tests/image/PeImage.h"
#include "tests/image/VersionResource.h"

namespace {

struct BuiltExe {
  std::string Architecture;  // "x86" or "x64"
  std::string Path;
};

// The exes named on the command line.
[[nodiscard]] std::vector<BuiltExe>& Exes() {
  static std::vector<BuiltExe> exes;
  return exes;
}

void PrintTo(const BuiltExe& exe, std::ostream* out) { *out << exe.Architecture << ' ' << exe.Path; }

struct XmlElement {
  std::map<std::string, std::string> Attributes;
  std::string Text;
};

// Every element of this local name (any namespace prefix), with its
// attributes and the text up to its first child or end. Enough for a
// manifest; not a general XML parser.
[[nodiscard]] std::vector<XmlElement> ElementsNamed(std::string_view xml, std::string_view name) {
  std::vector<XmlElement> found;
  for (std::size_t open = xml.find('<'); open != std::string_view::npos; open = xml.find('<', open + 1)) {
    const std::size_t close = xml.find('>', open);
    if (close == std::string_view::npos) {
      break;
    }
    std::string_view tag = xml.substr(open + 1, close - open - 1);
    const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/"), tag.size());
    std::string_view tagName = tag.substr(0, nameEnd);
    if (const std::size_t colon = tagName.find(':'); colon != std::string_view::npos) {
      tagName.remove_prefix(colon + 1);
    }
    if (tagName != name) {
      continue;
    }
    XmlElement element;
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
  std::ranges::transform(text, text.begin(), [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; });
  return text;
}

// ASCII text of UTF-16, as DLL names are.
[[nodiscard]] std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t unit : text) {
    narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return narrow;
}

[[nodiscard]] std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Whether the bytes hold `text` as a null-terminated UTF-16 string, as a
// Windows program hands a DLL's name to LoadLibraryExW.
[[nodiscard]] bool HoldsWideString(std::string_view bytes, std::string_view text) {
  std::string wide;
  for (const char ch : text) {
    wide += ch;
    wide += '\0';
  }
  wide.append(2, '\0');
  return bytes.find(wide) != std::string_view::npos;
}

// Every "<name>.dll" written in UTF-16 anywhere in the bytes, lower-cased.
// What lies just before a name may read as part of it, so a name found here
// may carry a few characters in front.
[[nodiscard]] std::set<std::string> WideDllNames(std::string_view bytes) {
  const auto isNameChar = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' ||
           ch == '.';
  };
  std::set<std::string> names;
  for (std::size_t parity = 0; parity < 2; ++parity) {
    std::string run;
    for (std::size_t at = parity; at + 1 < bytes.size(); at += 2) {
      if (bytes[at + 1] == 0 && isNameChar(bytes[at])) {
        run.push_back(bytes[at]);
        continue;
      }
      if (run.size() > 4 && Lower(run).ends_with(".dll")) {
        names.insert(Lower(run));
      }
      run.clear();
    }
  }
  return names;
}

constexpr std::uint32_t RtMessageTable = 11;
constexpr std::uint32_t RtVersion = 16;
constexpr std::uint32_t RtManifest = 24;

// The text of message `id` in a message table (MESSAGE_RESOURCE_DATA: a
// count of id ranges, each pointing at its run of entries; an entry is its
// length, its flags, 1 for UTF-16, and its text), without the line break
// and padding after it; nothing when the table has no such message.
[[nodiscard]] std::optional<std::u16string> MessageText(std::string_view table, std::uint32_t id) {
  const std::uint32_t blocks = LittleEndian(table, 0, 4);
  for (std::uint32_t block = 0; block < blocks; ++block) {
    const std::size_t at = 4 + std::size_t{block} * 12;
    const std::uint32_t low = LittleEndian(table, at, 4);
    const std::uint32_t high = LittleEndian(table, at + 4, 4);
    if (id < low || id > high) {
      continue;
    }
    std::size_t entry = LittleEndian(table, at + 8, 4);
    for (std::uint32_t skip = low; skip < id; ++skip) {
      entry += LittleEndian(table, entry, 2);
    }
    const std::size_t length = LittleEndian(table, entry, 2);
    if (LittleEndian(table, entry + 2, 2) != 1 || length < 4) {
      throw std::runtime_error("message is not UTF-16");
    }
    std::u16string text;
    for (std::size_t offset = entry + 4; offset + 2 <= entry + length; offset += 2) {
      text.push_back(static_cast<char16_t>(LittleEndian(table, offset, 2)));
    }
    while (!text.empty() && (text.back() == u'\0' || text.back() == u'\r' || text.back() == u'\n')) {
      text.pop_back();
    }
    return text;
  }
  return std::nullopt;
}

class ExecutableImage : public testing::TestWithParam<BuiltExe> {
 protected:
  void SetUp() override { Image_ = std::make_unique<PeImage>(PeImage::FromFile(GetParam().Path)); }
  [[nodiscard]] const PeImage& Image() const { return *Image_; }
  [[nodiscard]] bool Is64Bit() const { return GetParam().Architecture == "x64"; }

  [[nodiscard]] std::vector<XmlElement> Manifest(std::string_view element) const {
    const auto manifest = Image().Resource(RtManifest, 1);
    EXPECT_TRUE(manifest.has_value()) << "no RT_MANIFEST resource 1";
    return ElementsNamed(manifest.value_or(""), element);
  }

 private:
  std::unique_ptr<PeImage> Image_;
};

TEST_P(ExecutableImage, IsAGuiProgramForItsArchitecture) {
  EXPECT_EQ(Image().Machine(), Is64Bit() ? 0x8664 : 0x14C);             // AMD64 or I386
  EXPECT_EQ(Image().OptionalHeaderMagic(), Is64Bit() ? 0x20B : 0x10B);  // PE32+ or PE32
  EXPECT_EQ(Image().Subsystem(), 2);                                    // IMAGE_SUBSYSTEM_WINDOWS_GUI
}

TEST_P(ExecutableImage, ImportsSystemDllsOnly) {
  // What every run needs from Windows itself; the compiler's run-time
  // (libstdc++, libgcc, winpthread) must be linked in, never shipped beside
  // it. user32, gdi32 and what they bring (comctl32 among them) are loaded
  // only when a run needs them: see the next test.
  const std::set<std::string> system = {"advapi32.dll", "kernel32.dll", "msvcrt.dll"};
  const std::vector<std::string> dlls = Image().ImportedDlls();

  ASSERT_FALSE(dlls.empty());
  for (const std::string& dll : dlls) {
    EXPECT_TRUE(system.contains(Lower(dll))) << dll << " is not a system DLL every run of the launcher needs";
  }
}

// The DLLs the exe loads later are the ones platform/win32/OnDemandDlls.h
// lists: each is named in the exe, as LoadLibraryExW is given it, and none is
// imported; and the exe names no other DLL that it does not import, so the
// list is all it may load.
TEST_P(ExecutableImage, LoadsTheListedDllsOnDemandAndNoOthers) {
  std::set<std::string> imported;
  for (const std::string& dll : Image().ImportedDlls()) {
    imported.insert(Lower(dll));
  }
  std::set<std::string> onDemand;
  for (const char16_t* name : servicelauncher::OnDemandDllNames) {
    onDemand.insert(Lower(Narrow(name)));
  }
  const std::string bytes = FileBytes(GetParam().Path);

  std::cout << "imported at start:";
  for (const std::string& dll : imported) {
    std::cout << ' ' << dll;
  }
  std::cout << "\nloaded on demand:";
  for (const std::string& dll : onDemand) {
    std::cout << ' ' << dll;
  }
  std::cout << '\n';

  for (const char16_t* name : servicelauncher::OnDemandDllNames) {
    EXPECT_TRUE(HoldsWideString(bytes, Narrow(name)))
        << Narrow(name) << " is listed as loaded on demand but the exe never names it";
    EXPECT_FALSE(imported.contains(Lower(Narrow(name)))) << Narrow(name) << " is imported at start";
  }
  const auto known = [&](const std::string& found) {
    const auto endsIt = [&](const std::string& dll) { return found.ends_with(dll); };
    return std::ranges::any_of(imported, endsIt) || std::ranges::any_of(onDemand, endsIt);
  };
  for (const std::string& found : WideDllNames(bytes)) {
    EXPECT_TRUE(known(found)) << "the exe names " << found
                              << ", which it neither imports nor lists as loaded on demand";
  }
}

TEST_P(ExecutableImage, StaysWithinItsSizeBudget) {
  // The exe is copied to and started on every machine. Growing past this
  // means something large came in: a part of the C++ library that the exe did
  // not need before (streams, locales), say. tests/image/exe-size-budget.txt.
  const std::uintmax_t budget = Is64Bit() ? SERVICELAUNCHER_SIZE_BUDGET_x64 : SERVICELAUNCHER_SIZE_BUDGET_x86;
  EXPECT_LE(std::filesystem::file_size(GetParam().Path), budget) << GetParam().Path;
}

// The version is set once, in CMakeLists.txt, which hands it to this test too.
TEST_P(ExecutableImage, CarriesTheProjectVersion) {
  const auto resource = Image().Resource(RtVersion, 1);
  ASSERT_TRUE(resource.has_value()) << "no RT_VERSION resource 1";
  VersionResource version = ReadVersionResource(*resource);
  const std::string expected = SERVICELAUNCHER_FILE_VERSION;
  const std::u16string expectedText(expected.begin(), expected.end());

  EXPECT_EQ(version.FileVersion, expected);
  EXPECT_EQ(version.ProductVersion, expected);
  EXPECT_EQ(version.Strings[u"FileVersion"], expectedText);
  EXPECT_EQ(version.Strings[u"ProductVersion"], expectedText);
  EXPECT_EQ(version.Strings[u"OriginalFilename"], u"ServiceLauncher.exe");
}

// Event Viewer formats the launcher's events with message 1 of the exe's
// table: just the insertion string, the error text itself.
TEST_P(ExecutableImage, CarriesTheEventMessageTable) {
  const auto table = Image().Resource(RtMessageTable, 1);
  ASSERT_TRUE(table.has_value()) << "no RT_MESSAGETABLE resource 1";
  EXPECT_EQ(MessageText(*table, 1), std::optional<std::u16string>(u"%1%0"));
  EXPECT_EQ(MessageText(*table, 2), std::nullopt);
}

TEST_P(ExecutableImage, ManifestNamesItsArchitectureAndVersion) {
  const auto identities = Manifest("assemblyIdentity");
  ASSERT_FALSE(identities.empty());
  // The first identity is the program's own; the others are its dependencies.
  EXPECT_EQ(identities.front().Attributes.at("processorArchitecture"), Is64Bit() ? "amd64" : "x86");
  EXPECT_EQ(identities.front().Attributes.at("version"), SERVICELAUNCHER_FILE_VERSION);
}

TEST_P(ExecutableImage, ManifestAlwaysAsksForElevation) {
  const auto level = Manifest("requestedExecutionLevel");
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(level[0].Attributes.at("level"), "requireAdministrator");
  EXPECT_EQ(level[0].Attributes.at("uiAccess"), "false");
}

TEST_P(ExecutableImage, ManifestIsAwareOfTheDpiOfEachMonitor) {
  const auto aware = Manifest("dpiAware");
  const auto awareness = Manifest("dpiAwareness");
  ASSERT_EQ(aware.size(), 1u);
  ASSERT_EQ(awareness.size(), 1u);
  EXPECT_EQ(Lower(aware[0].Text), "true/pm");
  EXPECT_EQ(Lower(awareness[0].Text), "permonitor");
}

TEST_P(ExecutableImage, ManifestBindsToCommonControls6) {
  std::vector<std::string> versions;
  for (const XmlElement& identity : Manifest("assemblyIdentity")) {
    if (identity.Attributes.contains("name") && identity.Attributes.at("name") == "Microsoft.Windows.Common-Controls") {
      versions.push_back(identity.Attributes.at("version"));
    }
  }
  EXPECT_EQ(versions, std::vector<std::string>{"6.0.0.0"});
}

TEST_P(ExecutableImage, ManifestListsVistaTo10AsSupported) {
  std::set<std::string> ids;
  for (const XmlElement& os : Manifest("supportedOS")) {
    ids.insert(Lower(os.Attributes.at("Id")));
  }
  EXPECT_EQ(ids, (std::set<std::string>{
                     "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                     "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                     "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                     "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                     "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
                 }));
}

INSTANTIATE_TEST_SUITE_P(Built, ExecutableImage, testing::ValuesIn(Exes()),
                         [](const testing::TestParamInfo<BuiltExe>& exe) { return exe.param.Architecture; });
}  // namespace

int main(int argc, char** argv) {
  // Our own arguments go before GoogleTest sees the rest: the suite above is
  // instantiated from them when GoogleTest initialises. Anything GoogleTest
  // leaves is refused, and so is a run given no exe, so that a mistyped
  // argument cannot leave the suite with nothing to check.
  const char* const usage = "usage: image_tests --exe=x86:<path> [--exe=x64:<path>] [gtest options]\n";
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--exe=")) {
      const std::string_view value = argument.substr(6);
      const std::size_t colon = value.find(':');
      const std::string_view architecture = value.substr(0, colon);
      if (colon == std::string_view::npos || (architecture != "x86" && architecture != "x64")) {
        std::cerr << "not an exe to check: " << argument << '\n' << usage;
        return 2;
      }
      Exes().push_back({std::string(architecture), std::string(value.substr(colon + 1))});
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  testing::InitGoogleTest(&count, rest.data());
  if (count > 1) {
    std::cerr << "unknown argument: " << rest[1] << '\n' << usage;
    return 2;
  }
  if (Exes().empty()) {
    std::cerr << "no exe to check\n" << usage;
    return 2;
  }
  return RUN_ALL_TESTS();
}
