// The per-user data folder, AppData\Norvane\Glyphtag.NET, made on every start.
#include <cstdint>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/CleanMachineFixture.h"
#include "tests/e2e/ProductRegistry.h"

namespace servicelauncher {

namespace {

using Args = std::vector<std::wstring>;

class UserDataFolderTest : public CleanMachineFixture {};

struct AppDataCase {
  const char* Name;
  // The "AppData" to give the launcher, under the scratch folder.
  std::wstring AppData;
  std::wstring_view Suffix;
};

void PrintTo(const AppDataCase& test, std::ostream* out) { *out << test.Name; }

class AppDataCases : public UserDataFolderTest, public testing::WithParamInterface<AppDataCase> {};

TEST_P(AppDataCases, MakeEveryMissingLevel) {
  const std::wstring appData = Scratch() / GetParam().AppData;

  const LauncherRun run = Run({.AppData = appData + std::wstring(GetParam().Suffix)});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(FolderExists(appData + L"\\Norvane\\Glyphtag.NET"));
}

INSTANTIATE_TEST_SUITE_P(Folders, AppDataCases,
                         testing::Values(
                             // The fixture made "AppData"; the maker and product levels are missing.
                             AppDataCase{"BothLevelsMissing", L"AppData", L""},
                             // No doubled backslash, which some file systems would refuse.
                             AppDataCase{"TrailingBackslash", L"AppData", L"\\"},
                             AppDataCase{"AppDataItselfMissing", L"Profile\\Roaming", L""},
                             AppDataCase{"BlankInPath", L"AppData\\My Roaming", L""},
                             // A doubled backslash names a level twice: its second
                             // creation answers "already exists".
                             AppDataCase{"DoubledBackslashAtTheEnd", L"AppData\\q", L"\\\\"},
                             AppDataCase{"DoubledBackslashWithin", L"AppData\\p\\\\q", L""}),
                         [](const testing::TestParamInfo<AppDataCase>& test) { return test.param.Name; });

TEST_F(UserDataFolderTest, FolderThatIsAlreadyThereKeepsItsContent) {
  ASSERT_TRUE(CreateDirectoryW((AppData() + L"\\Norvane").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(UserFolder().c_str(), nullptr));
  WriteTextFile(UserFolder() + L"\\settings.ini", "[kept]\r\n");

  const LauncherRun run = Run({});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(FileExists(UserFolder() + L"\\settings.ini"));
}

TEST_F(UserDataFolderTest, WithoutAppDataTheFolderIsMadeAtTheRootOfTheCurrentDrive) {
  // The launcher works in our scratch folder, so its drive is the scratch
  // folder's; never touch a folder of that name that was there before.
  const std::wstring maker = Scratch().Path().substr(0, 3) + L"Norvane";
  if (FolderExists(maker) || FileExists(maker)) {
    GTEST_SKIP() << "the drive already has a Norvane folder";
  }
  const std::wstring product = maker + L"\\Glyphtag.NET";

  const LauncherRun run = RunWithoutAppData({.WorkingFolder = Scratch().Path()});

  const bool made = FolderExists(product);
  RemoveDirectoryW(product.c_str());
  RemoveDirectoryW(maker.c_str());
  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_TRUE(made);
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

TEST_F(UserDataFolderTest, FileInTheWayIsNoErrorAndTheSequenceStillRuns) {
  WriteTextFile(AppData() + L"\\Norvane", "not a folder");
  WriteProductDword(RegistryView::Native, L"ServicePort", 8081);
  InstallService();

  const LauncherRun run = Run({.Args = {L"-a"}});

  ASSERT_TRUE(FinishedWithoutDialog(run));
  EXPECT_EQ(Starts(), std::vector<Args>{{L"8081"}});
  EXPECT_TRUE(FileExists(AppData() + L"\\Norvane"));
  EXPECT_FALSE(FolderExists(UserFolder()));
}

}  // namespace

}  // namespace servicelauncher
