// Toolchain support for the static mingw-w64 link, not launcher logic:
// smaller definitions of libstdc++'s default terminate handler and of all its
// throw helpers, which the link then takes instead of the library's own, so
// that the exe stays small (tests/image guards its size). The errors with a
// text arrive as a plain std::exception, no longer as std::length_error and
// its kin: why, and what a catch then no longer sees, is
// docs/decisions/0010-own-libstdcxx-throw-helpers.md.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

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

// A text the library formats at run time (an index and a size), kept in the
// exception itself.
class FormattedLibraryError final : public std::exception {
 public:
  FormattedLibraryError() noexcept = default;
  [[nodiscard]] const char* what() const noexcept override { return Text_; }

  // Formats as the library's own helper does, which knows %s, %zu and %%
  // only (all its callers use); a longer text is cut to fit.
  void Format(const char* format, std::va_list arguments) noexcept {
    std::size_t length = 0;
    const auto append = [&](char c) {
      if (length + 1 < sizeof(Text_)) {
        Text_[length++] = c;
      }
    };
    for (const char* at = format; *at != '\0'; ++at) {
      if (at[0] == '%' && at[1] == 's') {
        const char* text = va_arg(arguments, const char*);
        for (; text != nullptr && *text != '\0'; ++text) {
          append(*text);
        }
        at += 1;
      } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
        std::size_t value = va_arg(arguments, std::size_t);
        char digits[24];
        std::size_t count = 0;
        do {
          digits[count++] = static_cast<char>('0' + value % 10);
          value /= 10;
        } while (value != 0);
        while (count != 0) {
          append(digits[--count]);
        }
        at += 2;
      } else if (at[0] == '%' && at[1] == '%') {
        append('%');
        at += 1;
      } else {
        append(*at);
      }
    }
    Text_[length] = '\0';
  }

 private:
  char Text_[160] = {};
};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): these replace the library's own definitions.

// The default handler, which the library installs before the entry installs
// its own, prints the exception's demangled type to stderr, which a GUI
// program does not have, then aborts. Replaced for size, and ending the
// process as the entry's handler does.
void __gnu_cxx::__verbose_terminate_handler() { TerminateProcess(GetCurrentProcess(), 3); }

// The library's versions construct std::length_error and friends, whose text
// is kept in the library's reference-counted string. The errors without a
// text keep their own types.
void std::__throw_bad_alloc() { throw std::bad_alloc(); }
void std::__throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void std::__throw_bad_cast() { throw std::bad_cast(); }
void std::__throw_bad_exception() { throw std::bad_exception(); }
void std::__throw_bad_typeid() { throw std::bad_typeid(); }
void std::__throw_domain_error(const char* what) { throw LibraryError(what); }
void std::__throw_invalid_argument(const char* what) { throw LibraryError(what); }
void std::__throw_length_error(const char* what) { throw LibraryError(what); }
void std::__throw_logic_error(const char* what) { throw LibraryError(what); }
void std::__throw_out_of_range(const char* what) { throw LibraryError(what); }
void std::__throw_overflow_error(const char* what) { throw LibraryError(what); }
void std::__throw_range_error(const char* what) { throw LibraryError(what); }
void std::__throw_runtime_error(const char* what) { throw LibraryError(what); }
void std::__throw_underflow_error(const char* what) { throw LibraryError(what); }

// The text is formatted into the exception before it is thrown: the library's
// version formats onto the stack the same way, without allocating.
void std::__throw_out_of_range_fmt(const char* format, ...) {
  FormattedLibraryError error;
  std::va_list arguments{};
  va_start(arguments, format);
  error.Format(format, arguments);
  va_end(arguments);
  throw error;
}

// NOLINTEND(bugprone-reserved-identifier)

#endif
