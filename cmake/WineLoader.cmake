# Wine's loader itself, not Debian's `wine` wrapper, which picks the 32-bit
# loader whenever it is installed, even on a kernel that cannot run it; and
# which loader runs a Windows architecture's programs. Included, it defines
# find_wine_loader() (the toolchain files' emulator, the 32-bit check); run as
#   cmake -DWINDOWS_ARCH=<x86|x64> -P cmake/WineLoader.cmake
# it prints the same answer, so that ctest and the scripts start the same loader.
include_guard(GLOBAL)

# Sets the cache variable ${variable} to the loader that runs programs of the
# Windows architecture ${arch}, or to its -NOTFOUND: x86 under wine, the
# 32-bit loader; x64 (AMD64, as the toolchain files' CMAKE_SYSTEM_PROCESSOR
# spells it) under wine64.
function(find_wine_loader variable arch)
  if(arch STREQUAL "x86")
    set(name wine)
  elseif(arch STREQUAL "x64" OR arch STREQUAL "AMD64")
    set(name wine64)
  else()
    message(FATAL_ERROR "find_wine_loader: no Wine loader for the architecture '${arch}'; x86 or x64")
  endif()
  find_program(${variable} NAMES ${name} HINTS /usr/lib/wine /usr/lib/wine-stable /opt/wine-stable/bin)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  find_wine_loader(WINE_LOADER "${WINDOWS_ARCH}")
  if(NOT WINE_LOADER)
    message(FATAL_ERROR "No Wine loader for ${WINDOWS_ARCH} programs found")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${WINE_LOADER}")
endif()
