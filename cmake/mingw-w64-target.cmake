# What every mingw-w64 cross build shares, whichever compiler it uses: the
# target system, where its libraries and headers are (TOOLCHAIN_PREFIX), and
# ctest running the Windows programs under the Wine loader named by
# WINE_LOADER_NAME. Included by the compiler's own toolchain files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Wine's own tools (wineboot, reg, winepath) are started through the same loader.
include(${CMAKE_CURRENT_LIST_DIR}/WineLoader.cmake)
if(WINE_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_LOADER})
endif()
