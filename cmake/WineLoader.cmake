# Finds the Wine loader named by WINE_LOADER_NAME (wine for 32-bit programs,
# wine64 for 64-bit ones) and sets WINE_LOADER. It is the loader itself, not
# Debian's `wine` wrapper, which picks the 32-bit loader whenever it is
# installed, even on a kernel that cannot run it.
#
# The toolchain files include it for ctest's emulator; the scripts run it as
#   cmake -DWINE_LOADER_NAME=wine -P cmake/WineLoader.cmake
# which prints the same answer, so ctest and the scripts start the same loader.
find_program(WINE_LOADER NAMES ${WINE_LOADER_NAME} HINTS /usr/lib/wine /usr/lib/wine-stable /opt/wine-stable/bin)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT WINE_LOADER)
    message(FATAL_ERROR "No Wine loader named ${WINE_LOADER_NAME} found")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${WINE_LOADER}")
endif()
