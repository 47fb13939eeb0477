# Shared by the per-architecture toolchain files: cross-compiles with the
# mingw-w64 compilers named by TOOLCHAIN_PREFIX, and lets ctest run the Windows
# programs under the Wine loader named by WINE_LOADER_NAME.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers carry std::thread and friends, which GoogleTest uses.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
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
