// System DLLs loaded on first use rather than imported, so that a run that
// needs no window pays neither their load time nor their memory. GNU ld has
// no delay-load import, hence this: LoadLibraryExW from the system folder
// alone, the module held by its owner, and each function looked up by name
// with its type taken from the SDK's own declaration.
#pragma once

#include <type_traits>

#include "platform/win32/UniqueAny.h"
#include "platform/win32/WinApi.h"

namespace servicelauncher {

using UniqueHModule = UniqueAny<HMODULE, FreeLibrary>;

class SystemDll {
 public:
  constexpr explicit SystemDll(const char16_t* name) noexcept : Name_(name) {}
  SystemDll(const SystemDll&) = delete;
  SystemDll& operator=(const SystemDll&) = delete;
  ~SystemDll() = default;

  // Loads the DLL from the system folder on first use. Raises EOSError when
  // it is not there.
  [[nodiscard]] HMODULE Module();
  [[nodiscard]] bool IsLoaded() const noexcept { return static_cast<bool>(Module_); }
  // The named export, loading the DLL first. Raises EOSError when it lacks it.
  [[nodiscard]] FARPROC Find(const char* function);

 private:
  const char16_t* Name_;
  UniqueHModule Module_;
};

// One of each for the process, freed when it exits.
[[nodiscard]] SystemDll& User32();
[[nodiscard]] SystemDll& Gdi32();

// Through void (*)(), the one function type any other converts from without
// a warning.
template <class Function>
[[nodiscard]] Function* FunctionFrom(FARPROC found) noexcept {
  static_assert(std::is_function_v<Function>);
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

}  // namespace servicelauncher

// NOLINTBEGIN(cppcoreguidelines-macro-usage): only a macro ties the export's
// name (#function) to the declaration its type comes from.
// The exported name of `function` as the SDK spells it: some names are
// macros that differ by architecture (SetWindowLongPtrW is SetWindowLongW on
// x86), so the argument is expanded before it becomes text.
#define SERVICELAUNCHER_EXPORT_NAME_TEXT(function) #function
#define SERVICELAUNCHER_EXPORT_NAME(function) SERVICELAUNCHER_EXPORT_NAME_TEXT(function)

// A pointer to `function` in `dll` (a SystemDll&), typed by the SDK's own
// declaration of it, so that a call with the wrong signature does not
// compile. decltype does not reference the import, so the exe does not import
// it. Looked up on each use: a lookup costs far less than the call itself.
#define SERVICELAUNCHER_ON_DEMAND(dll, function) \
  (::servicelauncher::FunctionFrom<decltype(::function)>((dll).Find(SERVICELAUNCHER_EXPORT_NAME(function))))
// NOLINTEND(cppcoreguidelines-macro-usage)
