#include "platform/win32/CrashExit.h"

#include <exception>

#include "platform/win32/WinApi.h"

namespace servicelauncher {

namespace {

constexpr UINT CrashExitCode = 3;

void EndAfterTerminate() noexcept { TerminateProcess(GetCurrentProcess(), CrashExitCode); }

// Called before the system's own handling of an exception that no frame
// handled; ending here keeps that handling, and its dialog, from starting.
LONG WINAPI EndAfterUnhandledException(EXCEPTION_POINTERS* /*exception*/) {
  TerminateProcess(GetCurrentProcess(), CrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void EndCrashesWithoutABox() noexcept {
  // Neither previous handler is wanted back: the C++ library's prints to a
  // standard error a GUI program lacks, then aborts; MinGW's start-up code
  // installs a filter that hands the exception on to the system's handling.
  std::set_terminate(EndAfterTerminate);
  SetUnhandledExceptionFilter(EndAfterUnhandledException);
}

}  // namespace servicelauncher
