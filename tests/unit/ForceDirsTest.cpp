#include <gtest/gtest.h>

#include "common/Constants.h"
#include "common/ForceDirs.h"
#include "tests/fakes/FakeEnvironment.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/support/TestWinConstants.h"

namespace servicelauncher {

namespace {

TEST(ParentDirTest, KeepsTheBackslashOfARoot) {
  struct ParentCase {
    const wchar_t* Path;
    const wchar_t* Parent;
  };
  for (const auto& [path, parent] :
       {ParentCase{L"C:\\Users\\name", L"C:\\Users"}, ParentCase{L"C:\\Users", L"C:\\"}, ParentCase{L"C:", L"C:"},
        ParentCase{L"\\Norvane", L"\\"}, ParentCase{L"\\", L"\\"}, ParentCase{L"\\\\server\\share", L"\\\\server"},
        ParentCase{L"\\\\server", L"\\\\"}, ParentCase{L"C:\\a\\\\b", L"C:\\a\\\\"}, ParentCase{L"name", L""}}) {
    EXPECT_EQ(ParentDir(path), parent) << path;
  }
}

TEST(ForceDirsTest, CreatesEachMissingLevelOnceOutermostFirst) {
  struct FolderCase {
    const wchar_t* Dir;
    std::vector<std::wstring> Created;
  };
  for (const auto& [dir, created] :
       {FolderCase{
            L"C:\\Users\\me\\AppData\\Roaming\\Norvane\\Glyphtag.NET",
            {L"C:\\Users\\me\\AppData\\Roaming\\Norvane", L"C:\\Users\\me\\AppData\\Roaming\\Norvane\\Glyphtag.NET"}},
        FolderCase{
            L"C:\\Users\\me\\AppData\\Roaming\\Norvane\\Glyphtag.NET\\",
            {L"C:\\Users\\me\\AppData\\Roaming\\Norvane", L"C:\\Users\\me\\AppData\\Roaming\\Norvane\\Glyphtag.NET"}},
        FolderCase{L"C:\\Users\\me\\AppData\\Roaming", {}}, FolderCase{L"C:\\New", {L"C:\\New"}}}) {
    FakeFileSystem files;
    files.Folders = {L"C:", L"C:\\Users", L"C:\\Users\\me", L"C:\\Users\\me\\AppData",
                     L"C:\\Users\\me\\AppData\\Roaming"};
    EXPECT_TRUE(ForceDirs(files, dir)) << dir;
    EXPECT_EQ(files.Created, created) << dir;
  }
}

TEST(ForceDirsTest, FailsWithoutCreatingPastAFileOrARefusal) {
  FakeFileSystem files;
  files.Folders = {L"C:", L"C:\\Roaming"};
  files.Files = {L"C:\\Roaming\\Norvane"};
  EXPECT_FALSE(ForceDirs(files, L"C:\\Roaming\\Norvane\\Glyphtag.NET"));
  EXPECT_EQ(files.Created, std::vector<std::wstring>{L"C:\\Roaming\\Norvane"});

  FakeFileSystem refusing;
  refusing.Folders = {L"C:"};
  refusing.FailEveryCall("MakeFolder", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ForceDirs(refusing, L"C:\\a\\b"));
  EXPECT_EQ(refusing.Created, std::vector<std::wstring>{L"C:\\a"});

  FakeFileSystem noDrive;
  EXPECT_FALSE(ForceDirs(noDrive, L"Q:\\a"));
  EXPECT_TRUE(noDrive.Created.empty());
}

// A level whose creation answers "already exists" is made all the same when
// it is a folder afterwards: a doubled backslash names its level twice, and
// another run may make a level between our look and our creation.
TEST(ForceDirsTest, ALevelThatIsThereAfterItsCreationFailedCountsAsMade) {
  struct RepeatCase {
    const wchar_t* Dir;
    bool AnotherRunFirst = false;
    std::vector<std::wstring> Created;
  };
  for (const auto& [dir, anotherRunFirst, created] : {
           RepeatCase{L"C:\\a\\q\\\\", false, {L"C:\\a\\q", L"C:\\a\\q\\"}},
           RepeatCase{L"C:\\a\\p\\\\q", false, {L"C:\\a\\p", L"C:\\a\\p\\", L"C:\\a\\p\\\\q"}},
           RepeatCase{L"C:\\a\\b\\c", true, {L"C:\\a\\b", L"C:\\a\\b\\c"}},
       }) {
    FakeFileSystem files;
    files.Folders = {L"C:", L"C:\\a"};
    files.AnotherRunCreatesFirst = anotherRunFirst;
    EXPECT_TRUE(ForceDirs(files, dir)) << dir;
    EXPECT_EQ(files.Created, created) << dir;
    EXPECT_TRUE(files.Attributes(dir).has_value()) << dir;
  }
}

// Names the walk leaves alone, creating nothing and reporting nothing: a
// \\?\ name, which would lift the length limit and have the walk create as
// many levels as it has, a device, either written with forward slashes, the
// object manager's \??\, each prefix alone too, and a folder longer than the
// 248 characters CreateDirectoryW allows; 248 itself is still walked. The
// current drive's root is there, as it always is, so that a prefix taken for
// a folder would be created beneath it.
TEST(ForceDirsTest, RawDeviceAndOverlongPathsAreLeftAlone) {
  const std::wstring longest = L"C:\\" + std::wstring(245, L'x');
  struct AloneCase {
    std::wstring Dir;
    bool Made = false;
  };
  for (const auto& [dir, made] : {
           AloneCase{L"\\\\?\\C:\\a\\b"},
           AloneCase{L"\\\\?\\UNC\\server\\share\\a"},
           AloneCase{L"\\\\.\\C:\\a"},
           AloneCase{L"\\??\\C:\\a"},
           AloneCase{L"//?/C:\\a"},
           AloneCase{L"//./C:\\a"},
           AloneCase{L"\\/.\\C:\\a"},
           AloneCase{L"/\\?/C:\\a"},
           AloneCase{L"\\\\?\\"},
           AloneCase{L"\\\\.\\"},
           AloneCase{L"\\??\\"},
           AloneCase{L"//?/"},
           AloneCase{longest + L"\\y"},
           AloneCase{L"C:\\" + std::wstring(32763, L'x') + L"\\y"},
           AloneCase{L"C:\\" + std::wstring(16000, L'\\') + L"y"},
           AloneCase{longest, true},
           AloneCase{longest + L"\\", true},
       }) {
    FakeFileSystem files;
    files.Folders = {L"\\",       L"C:",     L"\\\\?\\C:", L"\\\\?\\C:\\a", L"\\\\.\\C:",
                     L"\\??\\C:", L"//?/C:", L"//./C:",    L"\\/.\\C:",     L"/\\?/C:"};
    EXPECT_EQ(ForceDirs(files, dir), made) << dir.size();
    EXPECT_EQ(files.Created.size(), made ? 1U : 0U) << dir.size();
  }
}

// A name shorter than the four characters of a raw prefix is walked like any
// other, and only its own characters are read: each below is cut from a raw
// prefix, so a look past its end would find the separator that completes it.
TEST(ForceDirsTest, ANameShorterThanARawPrefixIsWalked) {
  struct ShortCase {
    std::wstring_view Dir;
    bool Made = false;
    std::vector<std::wstring> Created;
  };
  for (const auto& [dir, made, created] : {
           ShortCase{std::wstring_view(L"\\\\?\\").substr(0, 3), true, {L"\\\\?"}},
           ShortCase{std::wstring_view(L"\\\\.\\").substr(0, 3), true, {L"\\\\."}},
           ShortCase{std::wstring_view(L"\\??\\").substr(0, 3), true, {L"\\??"}},
           ShortCase{std::wstring_view(L"C:\\").substr(0, 2), true, {}},
           ShortCase{std::wstring_view(L""), false, {}},
       }) {
    FakeFileSystem files;
    files.Folders = {L"\\", L"C:"};
    EXPECT_EQ(ForceDirs(files, dir), made) << dir.size();
    EXPECT_EQ(files.Created, created) << dir.size();
  }
}

// A relative name or one from the current drive's root is walked even where
// all but one of a raw prefix's four characters stand in it: the separators
// second and fourth, or first and third, are not the prefix's.
TEST(ForceDirsTest, ANameWithARawPrefixsSeparatorsInOtherPlacesIsWalked) {
  struct LookalikeCase {
    const wchar_t* Dir;
    std::vector<std::wstring> Created;
  };
  for (const auto& [dir, created] : {
           LookalikeCase{L"x\\.\\y", {L"x\\.", L"x\\.\\y"}},
           LookalikeCase{L"x\\?\\y", {L"x\\?", L"x\\?\\y"}},
           LookalikeCase{L"\\x.\\y", {L"\\x.", L"\\x.\\y"}},
       }) {
    FakeFileSystem files;
    files.Folders = {L"\\", L"x"};
    EXPECT_TRUE(ForceDirs(files, dir)) << dir;
    EXPECT_EQ(files.Created, created) << dir;
  }
}

TEST(ForceDirsTest, ALinkCountsAsAFolderOnlyWhenItsTargetOpens) {
  for (const bool targetOpens : {true, false}) {
    FakeFileSystem files;
    files.Folders = {L"C:"};
    files.Links[L"C:\\Link"] = targetOpens;
    EXPECT_EQ(ForceDirs(files, L"C:\\Link"), targetOpens);
    EXPECT_EQ(files.Created.size(), targetOpens ? 0U : 1U);
  }
}

TEST(InitializeConstantsTest, MakesTheUserDataFolderUnderAppData) {
  struct AppDataCase {
    std::optional<std::wstring> AppData;
    std::wstring Expected;
    std::vector<std::wstring> Created;
  };
  for (const auto& [appData, expected, created] :
       {AppDataCase{L"C:\\Roaming",
                    L"C:\\Roaming\\Norvane\\Glyphtag.NET\\",
                    {L"C:\\Roaming\\Norvane", L"C:\\Roaming\\Norvane\\Glyphtag.NET"}},
        AppDataCase{L"C:\\Roaming\\",
                    L"C:\\Roaming\\Norvane\\Glyphtag.NET\\",
                    {L"C:\\Roaming\\Norvane", L"C:\\Roaming\\Norvane\\Glyphtag.NET"}},
        // Unset: rooted at the current drive.
        AppDataCase{std::nullopt, L"\\Norvane\\Glyphtag.NET\\", {L"\\Norvane", L"\\Norvane\\Glyphtag.NET"}}}) {
    FakeEnvironment environment;
    if (appData) {
      environment.Variables[L"AppData"] = *appData;
    }
    FakeFileSystem files;
    files.Folders = {L"\\", L"C:", L"C:\\Roaming"};
    InitializeConstants(environment, files);
    EXPECT_EQ(AppDataDir, expected);
    EXPECT_EQ(files.Created, created);
  }
}

TEST(InitializeConstantsTest, AFileInTheWayIsNoErrorAndThePathIsStillSet) {
  FakeEnvironment environment;
  environment.Variables[L"AppData"] = L"C:\\Roaming";
  FakeFileSystem files;
  files.Folders = {L"C:", L"C:\\Roaming"};
  files.Files = {L"C:\\Roaming\\Norvane"};
  InitializeConstants(environment, files);
  EXPECT_EQ(AppDataDir, L"C:\\Roaming\\Norvane\\Glyphtag.NET\\");
}

}  // namespace

}  // namespace servicelauncher
