// Where the programs under test are, and small file-system helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace servicelauncher {

// ServiceLauncher.exe and the stand-in service, as Windows paths.
[[nodiscard]] const std::wstring& LauncherExe();
[[nodiscard]] const std::wstring& StandInExe();
// Takes --launcher=<path> and --standin=<path> from the command line (after
// GoogleTest has taken its own); each defaults to the file of that name beside
// this test program. Returns false, having said why, for anything else.
[[nodiscard]] bool InitTestEnvironment(int argc, wchar_t** argv);

// The Windows path of a Unix one (ctest hands those to a program it runs
// under Wine); any other path as it is.
[[nodiscard]] std::wstring WindowsPath(const std::wstring& path);

// True when we run under Wine rather than on Windows.
[[nodiscard]] bool RunningUnderWine();

[[nodiscard]] bool FolderExists(const std::wstring& path);
[[nodiscard]] bool FileExists(const std::wstring& path);
void WriteTextFile(const std::wstring& path, std::string_view content);
// Removes the folder with all it holds; a folder that is not there is no
// failure. Each call that failed, with its path and error, one a line.
[[nodiscard]] std::vector<std::wstring> RemoveTree(const std::wstring& folder);

// A fresh folder under the temporary folder, removed with its content on
// destruction unless Keep() was called (to look at after a failure).
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // The folder, without a trailing backslash.
  [[nodiscard]] const std::wstring& Path() const noexcept { return Path_; }
  [[nodiscard]] std::wstring operator/(std::wstring_view name) const { return Path_ + L'\\' + std::wstring(name); }
  void Keep() noexcept { Keep_ = true; }

 private:
  std::wstring Path_;
  bool Keep_ = false;
};

}  // namespace servicelauncher
