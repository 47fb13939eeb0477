# Wine's loader itself, not Debian's `wine` wrapper, which picks the 32-bit
# loader whenever it is installed, even on a kernel that cannot run it.
# Included, it defines find_wine_loader() (the toolchain files' emulator, the
# 32-bit check); run as
#   cmake -DWINE_LOADER_NAME=<wine|wine64> -P cmake/WineLoader.cmake
# it prints the same answer, so that ctest and the scripts start the same loader.
include_guard(GLOBAL)

# Sets the cache variable ${variable} to the loader named ${name} (wine for
# 32-bit programs, wine64 for 64-bit ones), or to its -NOTFOUND.
function(find_wine_loader variable name)
  find_program(${variable} NAMES ${name} HINTS /usr/lib/wine /usr/lib/wine-stable /opt/wine-stable/bin)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  find_wine_loader(WINE_LOADER ${WINE_LOADER_NAME})
  if(NOT WINE_LOADER)
    message(FATAL_ERROR "No Wine loader named ${WINE_LOADER_NAME} found")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${WINE_LOADER}")
endif()
