// The installer recipes as shipped in installer/, built by makensis, wixl or
// Inno Setup's compiler, each installed silently with the stand-in in the product service's place,
// then removed again: the exe lands in Program Files, the port in the
// registry's 64-bit view, the event source names the installed exe, an entry
// goes to Programs and Features, and the install's "-a" restarts the service
// on that port. The uninstall restarts nothing and removes all of that, but
// leaves the product's key and folder while they hold the product's own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/RaiseLastOSError.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"
#include "tests/standin/StandInControl.h"
#include "tests/standin/StandInLog.h"
#include "tests/support/MachineGuard.h"
#include "tests/support/Narrow.h"
#include "tests/support/Product.h"
#include "tests/support/ReadToEnd.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

constexpr wchar_t UninstallKeys[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The key of the entry of this name under UninstallKeys.
[[nodiscard]] std::wstring UninstallEntryKey(std::wstring_view name) {
  return std::wstring(UninstallKeys) + L'\\' + std::wstring(name);
}
// The name each recipe gives its entry in Programs and Features, the one the
// launcher reports to the event log as; Inno Setup adds " version " and the
// recipe's version to it.
constexpr std::wstring_view ProductName = EventSourceName;
// What the product keeps beside the recipe's own: a setting in its key and a
// file in its folder, which the uninstall must leave.
constexpr wchar_t ProductSettingName[] = L"ProductSetting";
constexpr wchar_t ProductFileName[] = L"Glyphtag.dat";
// Neither the fallback 8080 nor 51481: a restart on it came from the value
// the installer wrote, read from the view it was written to.
constexpr DWORD InstallerPort = 8642;
constexpr DWORD ServiceTimeoutMs = 10000;
// Installing under Wine, the first msiexec of a prefix included, is slow.
constexpr DWORD InstallTimeoutMs = 180000;

struct Recipe;

struct Options {
  std::wstring Installer;  // the .exe of makensis or Inno Setup, or the .msi of wixl
  const Recipe* Kind = nullptr;
  std::wstring ExeArch = L"x86";
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once from the command line, read-only after.
Options Given;

// ctest hands us Unix paths and runs us from the build tree, on the drive
// that maps the Unix root, where a full path names the same file.
[[nodiscard]] std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  return length == 0 || length >= MAX_PATH * 2 ? path : std::wstring(full, length);
}

[[nodiscard]] bool SamePath(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

[[nodiscard]] std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(value, length);
}

// Runs a command line and waits until it and every process it started have
// ended: an NSIS uninstaller hands over to a copy of itself and returns at
// once, and what an installer starts must be done before the test looks. The
// command's exit code, or nothing when they did not all end in time (they
// are then ended).
[[nodiscard]] std::optional<DWORD> RunToTheEnd(std::wstring commandLine, DWORD timeoutMs) {
  const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) {
    RaiseLastOSError();
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    RaiseLastOSError();
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &info)) {
    RaiseLastOSError();
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    const DWORD error = GetLastError();
    TerminateProcess(process.get(), 0xDEAD);
    RaiseOSError(error);
  }
  ResumeThread(thread.get());
  for (DWORD waited = 0;; waited += 50) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                   nullptr)) {
      RaiseLastOSError();
    }
    if (accounting.ActiveProcesses == 0) {
      break;
    }
    if (waited >= timeoutMs) {
      TerminateJobObject(job.get(), 0xDEAD);
      return std::nullopt;
    }
    Sleep(50);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  return exitCode;
}

struct RegistryValue {
  DWORD Type = REG_NONE;
  std::vector<std::uint8_t> Data;

  [[nodiscard]] std::wstring Text() const {
    std::wstring text(Data.size() / sizeof(wchar_t), L'\0');
    std::copy(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
              reinterpret_cast<std::uint8_t*>(text.data()));
    while (!text.empty() && text.back() == L'\0') {
      text.pop_back();
    }
    return text;
  }
  [[nodiscard]] DWORD Dword() const {
    DWORD value = 0;
    std::copy_n(Data.begin(), std::min(Data.size(), sizeof(value)), reinterpret_cast<std::uint8_t*>(&value));
    return value;
  }
};

// A value under HKEY_LOCAL_MACHINE in the given view; nothing when the key or
// the value is missing.
[[nodiscard]] std::optional<RegistryValue> ReadValue(const wchar_t* key, const wchar_t* name, REGSAM view) {
  UniqueHKey opened;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | view, opened.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryValue value;
  DWORD size = 0;
  if (RegQueryValueExW(opened.get(), name, nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.Data.resize(size);
  if (RegQueryValueExW(opened.get(), name, nullptr, &value.Type, value.Data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.Data.resize(size);
  return value;
}

[[nodiscard]] std::string FileBytes(const std::wstring& path) {
  const UniqueHFile file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? ReadToEnd(file.get()) : std::string();
}

[[nodiscard]] bool KeyExists(const wchar_t* key, REGSAM view) {
  UniqueHKey opened;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | view, opened.put()) == ERROR_SUCCESS;
}

// The entries of Programs and Features, in either registry view, that name
// the recipe's product: NSIS's under its own name, the MSI's under its
// product code.
[[nodiscard]] std::vector<std::wstring> UninstallEntries() {
  std::vector<std::wstring> entries;
  for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
    UniqueHKey keys;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKeys, 0, KEY_ENUMERATE_SUB_KEYS | view, keys.put()) !=
        ERROR_SUCCESS) {
      continue;
    }
    wchar_t name[256];
    DWORD length = 256;
    for (DWORD index = 0;
         RegEnumKeyExW(keys.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++index, length = 256) {
      const std::wstring key = UninstallEntryKey(std::wstring_view(name, length));
      const auto displayName = ReadValue(key.c_str(), L"DisplayName", view);
      if (displayName && (displayName->Text() == ProductName ||
                          displayName->Text().starts_with(std::wstring(ProductName) + L" version "))) {
        entries.push_back(key + (view == KEY_WOW64_64KEY ? L" (64-bit view)" : L" (32-bit view)"));
      }
    }
  }
  return entries;
}

// Whether an msiexec log shows the restart action run, rather than skipped
// for its condition. Windows may write the log in UTF-16.
[[nodiscard]] bool LogShowsRestartAction(const std::wstring& log) {
  std::string text = FileBytes(log);
  std::erase(text, '\0');
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.starts_with("Action start ") && line.ends_with(": RestartGlyphtagService.")) {
      return true;
    }
  }
  return false;
}

// Where the recipes install the exe: the 32-bit Program Files for the x86
// exe, the 64-bit one for the x64 exe, each under the maker's folder.
[[nodiscard]] std::wstring ProgramFiles() {
  return EnvironmentValue(Given.ExeArch == L"x64" ? L"ProgramW6432" : L"ProgramFiles(x86)");
}
[[nodiscard]] std::wstring MakerFolder() { return MakerFolderIn(ProgramFiles()); }
[[nodiscard]] std::wstring InstallFolder() { return ProductFolderIn(ProgramFiles()); }
[[nodiscard]] std::wstring InstalledExe() { return InstallFolder() + L"\\ServiceLauncher.exe"; }
[[nodiscard]] std::wstring ProductFile() { return InstallFolder() + L'\\' + ProductFileName; }
// The per-user folder every run of the launcher makes, here for this test's
// account.
[[nodiscard]] std::wstring UserDataFolder() { return ProductFolderIn(EnvironmentValue(L"APPDATA")); }

// Who runs the launcher that the install's "-a" starts.
enum class LauncherUser {
  // The installing user, whose per-user folder it makes.
  InstallingUser,
  // LocalSystem, whose per-user folder on Windows no check here can see
  // (under Wine it runs as the installing user instead): no claim on it.
  LocalSystem,
};

// What the test must know of one recipe, in one row each: how it is run, what
// it leaves, who runs the launcher, and what its log can show.
struct Recipe {
  const wchar_t* Name;  // as --recipe= gives it
  // The quiet install on InstallerPort, logging to `log` where it keeps one.
  std::wstring (*InstallCommand)(const std::wstring& installer, const std::wstring& log);
  // What Programs and Features runs to remove it quietly; `self` is its row.
  std::wstring (*UninstallCommand)(const Recipe& self, const std::wstring& installer, const std::wstring& log);
  // Its entry's key under UninstallKeys; none where the product code names it.
  const wchar_t* UninstallKey;
  // What it installs beside the exe in the install folder, to go with it:
  // its uninstaller first.
  std::vector<const wchar_t*> BesideTheExe;
  LauncherUser RunsTheLauncher;
  // Its log names each action it runs: the install runs the restart action,
  // and the uninstall skips it for its condition. Without the condition the
  // action would run, and start nothing only because the exe is gone by
  // then: an accident of where it is sequenced.
  bool LogShowsTheRestartAction;
};

[[nodiscard]] std::wstring Port() { return std::to_wstring(InstallerPort); }
[[nodiscard]] std::wstring InInstallFolder(const wchar_t* name) { return InstallFolder() + L'\\' + name; }

const Recipe Recipes[] = {
    {
        .Name = L"nsis",
        .InstallCommand = [](const std::wstring& installer,
                             const std::wstring&) { return QuoteArgument(installer) + L" /S /PORT=" + Port(); },
        .UninstallCommand =
            [](const Recipe& self, const std::wstring&, const std::wstring&) {
              const auto quiet =
                  ReadValue(UninstallEntryKey(self.UninstallKey).c_str(), L"QuietUninstallString", KEY_WOW64_64KEY);
              return quiet ? quiet->Text() : QuoteArgument(InInstallFolder(self.BesideTheExe.front())) + L" /S";
            },
        .UninstallKey = L"Glyphtag.NET ServiceLauncher",
        .BesideTheExe = {L"Uninstall.exe"},
        .RunsTheLauncher = LauncherUser::InstallingUser,
        .LogShowsTheRestartAction = false,
    },
    {
        .Name = L"msi",
        .InstallCommand =
            [](const std::wstring& installer, const std::wstring& log) {
              return L"msiexec /i " + QuoteArgument(installer) + L" /qn /l*v " + QuoteArgument(log) + L" SERVICEPORT=" +
                     Port();
            },
        .UninstallCommand =
            [](const Recipe&, const std::wstring& installer, const std::wstring& log) {
              return L"msiexec /x " + QuoteArgument(installer) + L" /qn /l*v " + QuoteArgument(log);
            },
        .UninstallKey = nullptr,
        .BesideTheExe = {},
        .RunsTheLauncher = LauncherUser::LocalSystem,
        .LogShowsTheRestartAction = true,
    },
    {
        .Name = L"inno",
        .InstallCommand =
            [](const std::wstring& installer, const std::wstring& log) {
              return QuoteArgument(installer) + L" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /LOG=" +
                     QuoteArgument(log) + L" /PORT=" + Port();
            },
        // The entry's QuietUninstallString says /SILENT, which still shows
        // progress; a test wants nothing on the screen.
        .UninstallCommand =
            [](const Recipe& self, const std::wstring&, const std::wstring&) {
              return QuoteArgument(InInstallFolder(self.BesideTheExe.front())) +
                     L" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART";
            },
        // Inno Setup names its entry after the recipe's AppId, by default its
        // AppName.
        .UninstallKey = L"Glyphtag.NET ServiceLauncher_is1",
        // The uninstaller and the log of what it is to remove.
        .BesideTheExe = {L"unins000.exe", L"unins000.dat"},
        .RunsTheLauncher = LauncherUser::InstallingUser,
        .LogShowsTheRestartAction = false,
    },
};

// What any recipe installs beside the exe: after an uninstall, none of it is
// there, whichever recipe ran.
[[nodiscard]] std::vector<std::wstring> FilesBesideTheExe() {
  std::vector<std::wstring> files;
  for (const Recipe& recipe : Recipes) {
    for (const wchar_t* name : recipe.BesideTheExe) {
      files.push_back(InInstallFolder(name));
    }
  }
  return files;
}

// The keys of the uninstall entries the recipes name.
[[nodiscard]] std::vector<std::wstring> RecipesUninstallEntries() {
  std::vector<std::wstring> entries;
  for (const Recipe& recipe : Recipes) {
    if (recipe.UninstallKey != nullptr) {
      entries.push_back(UninstallEntryKey(recipe.UninstallKey));
    }
  }
  return entries;
}

// What a run of any recipe that failed half way may leave, and the per-user
// folder a run of the launcher made; nothing when it is not there. Program
// Files' folders only when empty, as the recipes leave them. Each failure to
// remove the per-user folder, which a claim of the test starts without.
[[nodiscard]] std::vector<std::wstring> LeaveNoInstallation() {
  for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, EventSourceKey().c_str(), view, 0);
    for (const std::wstring& entry : RecipesUninstallEntries()) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), view, 0);
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath, view, 0);
  }
  for (const std::wstring& file : FilesBesideTheExe()) {
    DeleteFileW(file.c_str());
  }
  DeleteFileW(InstalledExe().c_str());
  DeleteFileW(ProductFile().c_str());
  RemoveDirectoryW(InstallFolder().c_str());
  RemoveDirectoryW(MakerFolder().c_str());
  std::vector<std::wstring> failures = RemoveTree(UserDataFolder());
  RemoveDirectoryW(MakerFolderIn(EnvironmentValue(L"APPDATA")).c_str());
  return failures;
}

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveStandIn(ProductServiceName, ServiceTimeoutMs);
    for (const std::wstring& failure : LeaveNoInstallation()) {
      ADD_FAILURE() << "removing what an earlier run left: " << Narrow(failure);
    }
    // Whatever the install's "-a" is said to make below, it made.
    ASSERT_FALSE(FolderExists(UserDataFolder())) << "still there: " << Narrow(UserDataFolder());
    // The stand-in runs, as the product's service would when its installer
    // runs again, so that "-a" has something to stop and start.
    InstallStandIn(ProductServiceName, JoinCommandLine(std::vector<std::wstring>{StandInExe(), L"--log", LogPath()}));
    StartStandIn(ProductServiceName, {});
    ASSERT_TRUE(WaitForStandInState(ProductServiceName, SERVICE_RUNNING, ServiceTimeoutMs));
  }

  void TearDown() override {
    if (HasFailure() && FileExists(InstalledExe())) {
      (void)RunToTheEnd(UninstallCommand(), InstallTimeoutMs);
    }
    RemoveStandIn(ProductServiceName, ServiceTimeoutMs);
    for (const std::wstring& failure : LeaveNoInstallation()) {
      ADD_FAILURE() << "cleaning up: " << Narrow(failure);
    }
    if (HasFailure()) {
      Scratch_.Keep();
      std::fwprintf(stderr, L"Kept for inspection: %ls\n", Scratch_.Path().c_str());
    }
  }

  // msiexec's and Inno Setup's own account of what they did.
  [[nodiscard]] std::wstring InstallLog() const { return Scratch_ / L"install.log"; }
  [[nodiscard]] std::wstring UninstallLog() const { return Scratch_ / L"uninstall.log"; }

  [[nodiscard]] std::wstring InstallCommand() const {
    return Given.Kind->InstallCommand(Given.Installer, InstallLog());
  }
  [[nodiscard]] std::wstring UninstallCommand() const {
    return Given.Kind->UninstallCommand(*Given.Kind, Given.Installer, UninstallLog());
  }

  // The product's own setting in its key and file in its folder, there
  // before its installer adds the launcher.
  static void WriteWhatTheProductKeeps() {
    UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKeyPath, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(MarkAsWrittenByTests(key.get()), ERROR_SUCCESS);
    const std::wstring setting = L"the product's own";
    ASSERT_EQ(RegSetValueExW(key.get(), ProductSettingName, 0, REG_SZ, reinterpret_cast<const BYTE*>(setting.c_str()),
                             static_cast<DWORD>((setting.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_TRUE(CreateDirectoryW(MakerFolder().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(InstallFolder().c_str(), nullptr));
    WriteTextFile(ProductFile(), "the product's own");
  }

  void Install() {
    const std::optional<DWORD> installed = RunToTheEnd(InstallCommand(), InstallTimeoutMs);
    ASSERT_TRUE(installed.has_value()) << "the install did not end: " << Narrow(InstallCommand());
    ASSERT_EQ(*installed, 0U) << Narrow(InstallCommand());
    // The install's "-a" has stopped and started the service: once it runs
    // again, it has logged all it will.
    ASSERT_TRUE(WaitForStandInState(ProductServiceName, SERVICE_RUNNING, ServiceTimeoutMs));
  }

  // Uninstalls, and checks that this ran no "-a": the service got no
  // control, was not started again, and still runs.
  void UninstallRestartingNothing() {
    const std::vector<StandInEvent> before = ReadStandInLog(LogPath());
    const std::optional<DWORD> removed = RunToTheEnd(UninstallCommand(), InstallTimeoutMs);
    ASSERT_TRUE(removed.has_value()) << "the uninstall did not end: " << Narrow(UninstallCommand());
    EXPECT_EQ(*removed, 0U) << Narrow(UninstallCommand());
    const std::vector<StandInEvent> after = ReadStandInLog(LogPath());
    for (std::size_t i = before.size(); i < after.size(); ++i) {
      ADD_FAILURE() << "the uninstall reached the service: " << after[i].Kind << ' '
                    << (after[i].Fields.empty() ? std::string() : Narrow(after[i].Fields.back()));
    }
    EXPECT_EQ(StandInState(ProductServiceName), static_cast<DWORD>(SERVICE_RUNNING));
    if (Given.Kind->LogShowsTheRestartAction) {
      EXPECT_FALSE(LogShowsRestartAction(UninstallLog())) << "the uninstall ran the restart action";
    }
  }

  [[nodiscard]] std::wstring LogPath() const { return Scratch_ / L"service.log"; }

  // The start arguments of the stand-in's last start, without argv[0],
  // waiting a while for the line: the service writes it as it starts.
  [[nodiscard]] std::optional<std::vector<std::wstring>> LastStart(std::size_t startsBefore) const {
    for (DWORD waited = 0; waited < ServiceTimeoutMs; waited += 100) {
      std::vector<std::vector<std::wstring>> starts;
      for (const StandInEvent& event : ReadStandInLog(LogPath())) {
        if (event.Kind == "start") {
          starts.emplace_back(event.Fields.begin() + (event.Fields.empty() ? 0 : 1), event.Fields.end());
        }
      }
      if (starts.size() > startsBefore) {
        return starts.back();
      }
      Sleep(100);
    }
    return std::nullopt;
  }
  [[nodiscard]] std::size_t StartsSoFar() const {
    const std::vector<StandInEvent> events = ReadStandInLog(LogPath());
    return static_cast<std::size_t>(
        std::ranges::count_if(events, [](const StandInEvent& event) { return event.Kind == "start"; }));
  }

 private:
  ScratchFolder Scratch_;
};

TEST_F(InstallerTest, InstallsRestartsTheServiceOnItsPortAndUninstallsCleanly) {
  const std::size_t startsBefore = StartsSoFar();
  ASSERT_NO_FATAL_FAILURE(Install());

  // The exe, byte for byte the one built.
  ASSERT_TRUE(FileExists(InstalledExe())) << Narrow(InstalledExe());
  EXPECT_TRUE(FileBytes(InstalledExe()) == FileBytes(LauncherExe())) << "not the exe built";
  // The port in the view the launcher reads, and not only in WOW6432Node.
  const auto port = ReadValue(ProductKeyPath, L"ServicePort", KEY_WOW64_64KEY);
  ASSERT_TRUE(port.has_value()) << "no ServicePort in the 64-bit view";
  EXPECT_EQ(port->Type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(port->Dword(), InstallerPort);
  EXPECT_FALSE(ReadValue(ProductKeyPath, L"ServicePort", KEY_WOW64_32KEY).has_value())
      << "ServicePort also written to WOW6432Node";
  // The event source, under the product's own name, naming the installed exe.
  const auto messageFile = ReadValue(EventSourceKey().c_str(), L"EventMessageFile", KEY_WOW64_64KEY);
  ASSERT_TRUE(messageFile.has_value()) << "no event source registered";
  EXPECT_TRUE(SamePath(messageFile->Text(), InstalledExe())) << Narrow(messageFile->Text());
  // wixl writes an "expandable" value as REG_SZ; either reads the same here.
  EXPECT_TRUE(messageFile->Type == REG_EXPAND_SZ || messageFile->Type == REG_SZ) << messageFile->Type;
  const auto types = ReadValue(EventSourceKey().c_str(), L"TypesSupported", KEY_WOW64_64KEY);
  ASSERT_TRUE(types.has_value());
  EXPECT_EQ(types->Dword(), 7U);
  EXPECT_FALSE(UninstallEntries().empty()) << "no entry in Programs and Features";
  // The install's "-a": the running service stopped and started on the port.
  EXPECT_EQ(LastStart(startsBefore), std::optional(std::vector<std::wstring>{std::to_wstring(InstallerPort)}));
  if (Given.Kind->LogShowsTheRestartAction) {
    EXPECT_TRUE(LogShowsRestartAction(InstallLog())) << "the log does not show the action it ran";
  }
  // A launcher run as the installing user made that user's per-user folder,
  // which SetUp saw absent.
  const bool userDataMade = FolderExists(UserDataFolder());
  if (Given.Kind->RunsTheLauncher == LauncherUser::InstallingUser) {
    EXPECT_TRUE(userDataMade) << "the install's -a made no per-user folder: " << Narrow(UserDataFolder());
  }

  ASSERT_NO_FATAL_FAILURE(UninstallRestartingNothing());
  // Everything the install wrote is gone, and the folders and the key it
  // made, now empty, with it.
  EXPECT_FALSE(FileExists(InstalledExe()));
  for (const std::wstring& file : FilesBesideTheExe()) {
    EXPECT_FALSE(FileExists(file)) << Narrow(file);
  }
  EXPECT_FALSE(FolderExists(InstallFolder()));
  EXPECT_FALSE(FolderExists(MakerFolder()));
  EXPECT_FALSE(KeyExists(EventSourceKey().c_str(), KEY_WOW64_64KEY)) << "the event source is still registered";
  EXPECT_FALSE(KeyExists(ProductKeyPath, KEY_WOW64_64KEY)) << "the product's key, now empty, is still there";
  EXPECT_FALSE(KeyExists(ProductKeyPath, KEY_WOW64_32KEY)) << "the product's key is in WOW6432Node";
  for (const std::wstring& entry : UninstallEntries()) {
    ADD_FAILURE() << "still in Programs and Features: " << Narrow(entry);
  }
  // The product's per-user data stays.
  EXPECT_EQ(FolderExists(UserDataFolder()), userDataMade) << Narrow(UserDataFolder());
}

TEST_F(InstallerTest, UninstallLeavesWhatTheProductKeepsBesideTheLauncher) {
  ASSERT_NO_FATAL_FAILURE(WriteWhatTheProductKeeps());
  ASSERT_NO_FATAL_FAILURE(Install());
  ASSERT_TRUE(FileExists(InstalledExe())) << Narrow(InstalledExe());
  ASSERT_TRUE(ReadValue(ProductKeyPath, L"ServicePort", KEY_WOW64_64KEY).has_value());

  ASSERT_NO_FATAL_FAILURE(UninstallRestartingNothing());
  // The recipe's own is gone; the product's setting, file and the key and
  // folder holding them are not.
  EXPECT_FALSE(FileExists(InstalledExe()));
  for (const std::wstring& file : FilesBesideTheExe()) {
    EXPECT_FALSE(FileExists(file)) << Narrow(file);
  }
  EXPECT_FALSE(ReadValue(ProductKeyPath, L"ServicePort", KEY_WOW64_64KEY).has_value()) << "ServicePort is still there";
  EXPECT_FALSE(KeyExists(EventSourceKey().c_str(), KEY_WOW64_64KEY)) << "the event source is still registered";
  EXPECT_TRUE(UninstallEntries().empty()) << "still in Programs and Features";
  const auto setting = ReadValue(ProductKeyPath, ProductSettingName, KEY_WOW64_64KEY);
  EXPECT_TRUE(setting.has_value() && setting->Text() == L"the product's own") << "the product's setting is gone";
  EXPECT_EQ(FileBytes(ProductFile()), "the product's own") << "the product's file is gone";
}

}  // namespace

}  // namespace servicelauncher

// GoogleTest's options first, then the installer under test (--installer=),
// its recipe (--recipe=nsis, msi or inno), which exe it holds (--exe-arch=),
// and the stand-in (--standin=) and the exe it should install (--launcher=).
// Nothing runs on a machine the suite must not change.
int wmain(int argc, wchar_t** argv) {
  using namespace servicelauncher;
  testing::InitGoogleTest(&argc, argv);
  std::vector<wchar_t*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument.starts_with(L"--installer=")) {
      Given.Installer = FullPath(argument.substr(12));
    } else if (argument.starts_with(L"--recipe=")) {
      const std::wstring name = argument.substr(9);
      const auto* recipe = std::ranges::find_if(Recipes, [&name](const Recipe& row) { return name == row.Name; });
      if (recipe == std::ranges::end(Recipes)) {
        std::fwprintf(stderr, L"unknown recipe: %ls\n", name.c_str());
        return 2;
      }
      Given.Kind = recipe;
    } else if (argument.starts_with(L"--exe-arch=")) {
      Given.ExeArch = argument.substr(11);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (Given.Kind == nullptr) {
    std::fwprintf(stderr, L"no recipe given: --recipe=nsis, msi or inno\n");
    return 2;
  }
  if (!InitTestEnvironment(static_cast<int>(rest.size()), rest.data())) {
    return 2;
  }
  const std::wstring foldersRemoved[] = {InstallFolder(), UserDataFolder()};
  std::vector<std::wstring> keysRemoved = RecipesUninstallEntries();
  keysRemoved.push_back(EventSourceKey());
  if (!GTEST_FLAG_GET(list_tests) && !MayChangeThisMachine(StandInExe(), foldersRemoved, keysRemoved)) {
    return 2;
  }
  return RUN_ALL_TESTS();
}
