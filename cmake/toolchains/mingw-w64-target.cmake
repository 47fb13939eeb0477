# Not a toolchain file itself: what every mingw-w64 toolchain file here
# shares, whichever compiler it names. The target system, where its libraries
# and headers are (TOOLCHAIN_PREFIX), and ctest running the Windows programs
# under the Wine loader of their architecture (CMAKE_SYSTEM_PROCESSOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Wine's own tools (wineboot, reg, winepath) are started through the same loader.
include(${CMAKE_CURRENT_LIST_DIR}/../WineLoader.cmake)
find_wine_loader(WINE_LOADER ${CMAKE_SYSTEM_PROCESSOR})
if(WINE_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_LOADER})
endif()
