// Smaller stand-ins for parts of libstdc++ that a static link would otherwise
// take whole, together with everything they refer to. In an i686 image the
// DWARF unwind tables keep every function of a linked object alive, so
// --gc-sections cannot drop what is never called.
//
// Were anything else to need the library's own definitions, the link would
// fail on a duplicate symbol rather than the exe growing unnoticed.
#include <cstdlib>
#include <exception>
#include <new>

// __GLIBCXX__ comes from the library's headers: other libraries keep theirs.
#if defined(__GLIBCXX__)
#include <bits/functexcept.h>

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
// GUI program does not have; it costs the demangler and stdio. It aborts
// after printing, as this one does at once.
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }

// The library's versions construct std::length_error and friends, whose text
// is kept in its reference-counted string, which brings in the whole of both
// string implementations.
void std::__throw_bad_alloc() { throw std::bad_alloc(); }
void std::__throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void std::__throw_length_error(const char* what) { throw LibraryError(what); }
void std::__throw_logic_error(const char* what) { throw LibraryError(what); }

// NOLINTEND(bugprone-reserved-identifier)

#endif
