#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"
#include "tests/support/ModuleFolder.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): set once from the command line, read-only after.
std::wstring Launcher;
std::wstring StandIn;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void RemoveTreeInto(const std::wstring& folder, std::vector<std::wstring>& failures) {
  const auto failed = [&failures](const wchar_t* call, const std::wstring& path) {
    // Read before the strings are built, as their allocations could change the last error.
    const DWORD error = GetLastError();
    failures.push_back(std::wstring(call) + L' ' + path + L": error " + std::to_wstring(error));
  };
  WIN32_FIND_DATAW found{};
  const UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!search) {
    // Nothing to remove is no failure; any other answer is.
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
      failed(L"FindFirstFileW", folder);
    }
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") {
      continue;
    }
    const std::wstring path = folder + L'\\' + name;
    // A link to a folder is removed as the link, never walked into.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      RemoveTreeInto(path, failures);
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (!RemoveDirectoryW(path.c_str())) {
        failed(L"RemoveDirectoryW", path);
      }
    } else {
      // DeleteFileW refuses a read-only file, so the attribute is cleared first. If that fails,
      // the deletion below reports it.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(path.c_str())) {
        failed(L"DeleteFileW", path);
      }
    }
  } while (FindNextFileW(search.get(), &found));
  // The loop ends both at the last entry and on an error; the last error tells them apart.
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    failed(L"FindNextFileW", folder);
  }
  if (!RemoveDirectoryW(folder.c_str())) {
    failed(L"RemoveDirectoryW", folder);
  }
}

}  // namespace

std::vector<std::wstring> RemoveTree(const std::wstring& folder) {
  std::vector<std::wstring> failures;
  RemoveTreeInto(folder, failures);
  return failures;
}

// ctest hands Unix paths to a program it runs under Wine; Wine can name their
// Windows equivalents.
std::wstring WindowsPath(const std::wstring& path) {
  if (path.empty() || path.front() != L'/') {
    return path;
  }
  using ToDos = wchar_t*(CDECL*)(const char*);
  // Through void (*)(), the one function type any other converts from without a warning.
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos == nullptr) {
    return path;
  }
  std::string unixPath;
  for (const wchar_t ch : path) {
    unixPath += static_cast<char>(ch);
  }
  wchar_t* dos = toDos(unixPath.c_str());
  if (dos == nullptr) {
    return path;
  }
  std::wstring result(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return result;
}

const std::wstring& LauncherExe() { return Launcher; }
const std::wstring& StandInExe() { return StandIn; }

bool InitTestEnvironment(int argc, wchar_t** argv) {
  // The defaults are set first, so an option replaces its own path alone, and the last one given
  // wins.
  Launcher = ModuleFolder() + L"ServiceLauncher.exe";
  StandIn = ModuleFolder() + L"standin_service.exe";
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument.starts_with(L"--launcher=")) {
      // 11 is the length of "--launcher=", as 10 is that of "--standin=" below.
      Launcher = WindowsPath(argument.substr(11));
    } else if (argument.starts_with(L"--standin=")) {
      StandIn = WindowsPath(argument.substr(10));
    } else {
      std::fwprintf(stderr,
                    L"unknown argument %ls\nusage: e2e_tests [gtest options] --launcher=<exe> --standin=<exe>\n",
                    argument.c_str());
      return false;
    }
  }
  // Checked after the whole command line is read, so defaults and given paths are held to the same
  // test. A folder of that name counts as not found.
  for (const std::wstring* exe : {&Launcher, &StandIn}) {
    if (!FileExists(*exe)) {
      std::fwprintf(stderr, L"not found: %ls\n", exe->c_str());
      return false;
    }
  }
  return true;
}

// Wine's ntdll exports this function and Windows' does not, so its presence is the answer.
bool RunningUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Replaces a file that is already there, and shares it with nobody until it is closed on return.
// Throws if it cannot be created.
void WriteTextFile(const std::wstring& path, std::string_view content) {
  const UniqueHFile file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw std::runtime_error("cannot create a test file");
  }
  DWORD written = 0;
  WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

ScratchFolder::ScratchFolder() {
  static unsigned counter = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base = temp;
  // GetTempPathW ends its answer with a backslash; it is dropped because the name added below
  // brings its own.
  if (base.ends_with(L'\\')) {
    base.pop_back();
  }
  // The process id keeps two runs apart; the counter, two tests of one run.
  do {
    // Process 1234 gets servicelauncher-e2e-1234-1 first. If an earlier process with the same id
    // left that folder behind, the next number is tried, so the folder is always newly made.
    Path_ =
        base + L"\\servicelauncher-e2e-" + std::to_wstring(GetCurrentProcessId()) + L'-' + std::to_wstring(++counter);
  } while (!CreateDirectoryW(Path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  // The loop also ends on errors other than a taken name, such as a missing temporary folder;
  // those are caught here.
  if (!FolderExists(Path_)) {
    throw std::runtime_error("cannot create a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() {
  // Nothing to report to in a destructor: what could not go stays in the
  // temporary folder.
  if (!Keep_) {
    (void)RemoveTree(Path_);
  }
}

}  // namespace servicelauncher
