// The per-user data folder, AppData\<maker>\<product>, made on every start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"
#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"
#include "tests/support/Product.h"
#include "tests/support/ReadToEnd.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

[[nodiscard]] std::string ReadTextFile(const std::wstring& path) {
  const UniqueHFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  return ReadToEnd(file.get());
}

class UserDataFolderTest : public CleanMachineFixture {};

struct AppDataCase {
  const char* Name;
  // Makes the "AppData" the launcher gets, below the test's scratch folder.
  std::function<std::wstring(const ScratchFolder& scratch)> Make;
  // What else must hold after the run, given that "AppData".
  std::function<void(const ScratchFolder& scratch, const std::wstring& appData)> Check;
};

void PrintTo(const AppDataCase& test, std::ostream* out) { *out << test.Name; }

// "AppData" as these levels under the scratch folder, written with this
// suffix: every level missing down to the product's folder is made.
[[nodiscard]] AppDataCase Made(const char* name, const std::wstring& levels, std::wstring_view suffix) {
  return {name, [levels, suffix](const ScratchFolder& scratch) { return scratch / levels + std::wstring(suffix); },
          [levels](const ScratchFolder& scratch, const std::wstring& /*appData*/) {
            EXPECT_TRUE(FolderExists(ProductFolderIn(scratch / levels)));
          }};
}

class AppDataCases : public UserDataFolderTest, public testing::WithParamInterface<AppDataCase> {};

// Whatever "AppData" holds, the run ends quickly with exit code 0, showing
// nothing, and the sequence still runs.
TEST_P(AppDataCases, MakeWhatCanBeMadeAndTheSequenceStillRuns) {
  const std::wstring appData = GetParam().Make(Scratch());
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService();
  RunService();

  const LauncherRun run = Run({.Args = {L"-a"}, .AppData = appData, .TimeoutMs = SlowestRunMs});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Controls(), std::vector<std::uint32_t>{SERVICE_CONTROL_STOP});
  EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}});
  GetParam().Check(Scratch(), appData);
}

INSTANTIATE_TEST_SUITE_P(Folders, AppDataCases,
                         testing::Values(
                             // The fixture made "AppData"; the maker and product levels are missing.
                             Made("BothLevelsMissing", L"AppData", L""),
                             // No doubled backslash, which some file systems would refuse.
                             Made("TrailingBackslash", L"AppData", L"\\"),
                             Made("AppDataItselfMissing", L"Profile\\Roaming", L""),
                             Made("BlankInPath", L"AppData\\My Roaming", L""),
                             // A doubled backslash names a level twice: its second creation answers "already exists".
                             Made("DoubledBackslashAtTheEnd", L"AppData\\q", L"\\\\"),
                             Made("DoubledBackslashWithin", L"AppData\\p\\\\q", L""),
                             AppDataCase{"PastMaxPath",
                                         [](const ScratchFolder& scratch) {
                                           // Short levels, so only the whole path is too long: 300 characters.
                                           std::wstring appData = scratch.Path();
                                           while (appData.size() < 300) {
                                             appData += L'\\';
                                             appData +=
                                                 std::wstring(std::min<std::size_t>(20, 300 - appData.size()), L'd');
                                           }
                                           EXPECT_EQ(appData.size(), 300u);
                                           return appData;
                                         },
                                         [](const ScratchFolder& /*scratch*/, const std::wstring& appData) {
                                           // Whether the folder could be made depends on the system's
                                           // long-path support; recorded, not asserted.
                                           testing::Test::RecordProperty(
                                               "UserFolderMade", FolderExists(ProductFolderIn(appData)) ? "yes" : "no");
                                         }},
                             // NTFS and the usual Unix file systems take at most 255 per name.
                             AppDataCase{"NameTooLongForAnyFileSystem",
                                         [](const ScratchFolder& scratch) { return scratch / std::wstring(256, L'd'); },
                                         [](const ScratchFolder& /*scratch*/, const std::wstring& appData) {
                                           EXPECT_FALSE(FolderExists(appData));
                                         }},
                             AppDataCase{"AFileThatIsLeftUntouched",
                                         [](const ScratchFolder& scratch) {
                                           std::wstring file = scratch / L"Roaming";
                                           WriteTextFile(file, "a file, not a folder\r\n");
                                           return file;
                                         },
                                         [](const ScratchFolder& /*scratch*/, const std::wstring& file) {
                                           EXPECT_TRUE(FileExists(file));
                                           EXPECT_EQ(ReadTextFile(file), "a file, not a folder\r\n");
                                         }},
                             AppDataCase{"AFileInTheWayOfTheMakersLevel",
                                         [](const ScratchFolder& scratch) {
                                           std::wstring appData = scratch / L"AppData";
                                           WriteTextFile(MakerFolderIn(appData), "not a folder");
                                           return appData;
                                         },
                                         [](const ScratchFolder& /*scratch*/, const std::wstring& appData) {
                                           EXPECT_TRUE(FileExists(MakerFolderIn(appData)));
                                           EXPECT_FALSE(FolderExists(ProductFolderIn(appData)));
                                         }}),
                         [](const testing::TestParamInfo<AppDataCase>& test) { return test.param.Name; });

TEST_F(UserDataFolderTest, FolderThatIsAlreadyThereKeepsItsContent) {
  ASSERT_TRUE(CreateDirectoryW(MakerFolderIn(AppData()).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(UserFolder().c_str(), nullptr));
  WriteTextFile(UserFolder() + L"\\settings.ini", "[kept]\r\n");

  const LauncherRun run = Run({});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(FileExists(UserFolder() + L"\\settings.ini"));
}

// What a folder holds, "." and ".." left out; a folder's name ends in a backslash.
[[nodiscard]] std::vector<std::wstring> FolderContent(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!search) {
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.push_back((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? name + L'\\' : name);
    }
  } while (FindNextFileW(search.get(), &found));
  return names;
}

// A run of the test below that ended before its clean-up leaves the maker's
// folder at the drive's root, holding at most the product's folder, empty:
// that is removed. Anything else there is someone else's, and left alone.
[[nodiscard]] testing::AssertionResult RemoveLeftoversOfThisTest(const std::wstring& maker) {
  if (FileExists(maker)) {
    return testing::AssertionFailure() << maker << " is a file, which this test never makes; the test will not "
                                       << "touch what it did not make";
  }
  if (!FolderExists(maker)) {
    return testing::AssertionSuccess();
  }
  const std::wstring productName = std::wstring(ProductFolderName) + L'\\';
  const std::wstring product = maker + L'\\' + std::wstring(ProductFolderName);
  std::vector<std::wstring> content = FolderContent(maker);
  if (std::ranges::find(content, productName) != content.end()) {
    for (const std::wstring& name : FolderContent(product)) {
      content.push_back(productName + name);
    }
  }
  if (!content.empty() && content != std::vector<std::wstring>{productName}) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << maker << " holds what this test never leaves behind:";
    for (const std::wstring& name : content) {
      failure << " " << name;
    }
    return failure << "; the test will not touch a folder it did not make";
  }
  RemoveDirectoryW(product.c_str());
  if (!RemoveDirectoryW(maker.c_str())) {
    return testing::AssertionFailure() << "cannot remove " << maker << ", left by an earlier run of this test: error "
                                       << GetLastError();
  }
  return testing::AssertionSuccess();
}

TEST_F(UserDataFolderTest, WithoutAppDataTheFolderIsMadeAtTheRootOfTheCurrentDrive) {
  // The launcher works in our scratch folder, so its drive is the scratch
  // folder's.
  const std::wstring drive = Scratch().Path().substr(0, 2);
  const std::wstring maker = MakerFolderIn(drive);
  ASSERT_TRUE(RemoveLeftoversOfThisTest(maker));
  const std::wstring product = ProductFolderIn(drive);

  const LauncherRun run = RunWithoutAppData({.WorkingFolder = Scratch().Path()});

  // Removed before anything is asserted, so that no failure leaves them.
  const bool made = FolderExists(product);
  RemoveDirectoryW(product.c_str());
  RemoveDirectoryW(maker.c_str());
  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(made);
  EXPECT_FALSE(FolderExists(maker)) << maker << " is still there after its removal: "
                                    << testing::PrintToString(FolderContent(maker));
}

// An "AppData" as deep as the environment allows, plain or as a \\?\ name
// that lifts the length limit: the walk leaves it alone, in little memory and
// time, and creates nothing under it.
TEST_F(UserDataFolderTest, DeepProfileIsLeftAloneInBoundedMemoryAndTime) {
  constexpr std::uint64_t MostMemoryBytes = 64ULL << 20;
  for (const std::wstring_view prefix : {L"", L"\\\\?\\"}) {
    std::wstring appData = std::wstring(prefix) + AppData();
    const std::wstring firstLevel = AppData() + L"\\d";
    while (appData.size() < 32700) {
      appData += L"\\d";
    }

    const LauncherRun run = Run({.AppData = appData});
    std::cout << "[ MEASURED ] deep profile, prefix \"" << (prefix.empty() ? "" : "\\\\?\\")
              << "\": " << run.EndTick - run.StartTick << " ms, peak " << run.PeakMemoryBytes / 1024 << " KiB\n";

    ASSERT_TRUE(FinishedWithoutDialog(run)) << prefix.size();
    EXPECT_LT(run.EndTick - run.StartTick, SlowestRunMs) << prefix.size();
    EXPECT_LT(run.PeakMemoryBytes, MostMemoryBytes) << prefix.size();
    EXPECT_FALSE(FolderExists(firstLevel)) << prefix.size();
  }
}

}  // namespace

}  // namespace servicelauncher
