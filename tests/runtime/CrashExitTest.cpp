// A crash ends the process at once with exit code 3, whatever kind of crash
// it is: crash_child, beside this program, crashes as told.
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/WinApi.h"
#include "tests/support/ModuleFolder.h"
#include "tests/support/TestHandles.h"

namespace servicelauncher {
namespace {

// Far longer than a crash takes, even with x86 emulated: a process still
// there by then waits for somebody, in a box or a debugger.
constexpr DWORD CrashTimeoutMs = 30'000;

class CrashExit : public testing::TestWithParam<const wchar_t*> {};

TEST_P(CrashExit, EndsTheProcessWithExitCode3AndNoBox) {
  const std::wstring child = ModuleFolder() + L"crash_child.exe";
  std::wstring commandLine = L"crash_child.exe " + std::wstring(GetParam());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(
      CreateProcessW(child.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      << "error " << GetLastError() << " starting " << testing::PrintToString(child);
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);

  const DWORD waited = WaitForSingleObject(process.get(), CrashTimeoutMs);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    FAIL() << "still running after " << CrashTimeoutMs << " ms: something waits for a user";
  }
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
  EXPECT_EQ(exitCode, 3u);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfCrash, CrashExit,
                         testing::Values(L"terminate", L"uncaught-exception", L"exception-leaves-noexcept",
                                         L"access-violation"),
                         [](const testing::TestParamInfo<const wchar_t*>& crash) {
                           std::string name;
                           for (const wchar_t* at = crash.param; *at != L'\0'; ++at) {
                             name += *at == L'-' ? '_' : static_cast<char>(*at);
                           }
                           return name;
                         });

}  // namespace
}  // namespace servicelauncher
