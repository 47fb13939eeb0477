// A GUI program that sets crashes up as the launcher's entry does, then
// crashes in the way its command line names.
#include <exception>
#include <stdexcept>
#include <string_view>

#include "platform/win32/CrashExit.h"
#include "platform/win32/WinApi.h"

namespace {

[[noreturn]] void Throw() { throw std::runtime_error("nobody catches this"); }

// NOLINTNEXTLINE(bugprone-exception-escape): the crash this program is for.
void LeaveNoexceptWithAnException() noexcept { Throw(); }

void WriteThroughNull() {
  // Volatile, so that no compiler knows the address or drops the write.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR commandLine, int /*show*/) {
  servicelauncher::EndCrashesWithoutABox();
  const std::wstring_view how = commandLine;
  if (how == L"terminate") {
    std::terminate();
  } else if (how == L"uncaught-exception") {
    Throw();
  } else if (how == L"exception-leaves-noexcept") {
    LeaveNoexceptWithAnException();
  } else if (how == L"access-violation") {
    WriteThroughNull();
  }
  // Not a crash it knows, or it did not crash: either is not exit code 3.
  return 1;
}
