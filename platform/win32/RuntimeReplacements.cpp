// Toolchain support for the static mingw-w64 link, not launcher logic:
// smaller definitions of a few libstdc++ functions, which the link then takes
// instead of the library's own. The library's default terminate handler and
// its throw helpers (std::__throw_length_error and friends) pull in, on x64
// as on x86, the demangler, stdio and both of the library's string
// implementations, which would make up much of the exe. tests/image guards
// the exe's size.
//
// What changes: the errors these helpers raise are LibraryError, a plain
// std::exception carrying the library's text, so that
// `catch (const std::length_error&)` (or std::logic_error) no longer catches
// them; `catch (const std::exception&)` still does. Nothing in the launcher
// catches those types.
//
// Should a later change need another function of the same library objects
// (std::__throw_out_of_range, say, from vector::at), the linker takes those
// objects whole, their definitions meet these, and the link fails on a
// "multiple definition" of one of them; the build then says why (see
// cmake/ExplainLinkFailure.cmake). Replace that function here too, or drop
// the call that needs it.
#include <cstdlib>
#include <exception>
#include <new>

// __GLIBCXX__ comes from the library's headers: other libraries keep theirs.
#if defined(__GLIBCXX__)
#include <bits/functexcept.h>

#include "platform/win32/WinApi.h"

namespace {

// Carries the library's own text (a string literal), so that what() reads as
// it would for std::length_error or std::logic_error.
class LibraryError final : public std::exception {
 public:
  explicit LibraryError(const char* what) noexcept : What_(what) {}
  [[nodiscard]] const char* what() const noexcept override { return What_; }

 private:
  const char* What_;
};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): these replace the library's own definitions.

// The default handler prints the exception's demangled type to stderr, which a
// GUI program does not have, then aborts. abort() may show the C runtime's own
// box, which would hold up a run nobody watches, so the process ends here at
// once instead. Exit code 3 is the one abort() gives: a caller tells a crash
// from a finished run as before.
void __gnu_cxx::__verbose_terminate_handler() { TerminateProcess(GetCurrentProcess(), 3); }

// The library's versions construct std::length_error and friends, whose text
// is kept in the library's reference-counted string.
void std::__throw_bad_alloc() { throw std::bad_alloc(); }
void std::__throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void std::__throw_length_error(const char* what) { throw LibraryError(what); }
void std::__throw_logic_error(const char* what) { throw LibraryError(what); }

// NOLINTEND(bugprone-reserved-identifier)

#endif
