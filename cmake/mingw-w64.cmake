# Shared by the per-architecture GCC toolchain files: cross-compiles with the
# mingw-w64 -posix compilers named by TOOLCHAIN_PREFIX, for the target that
# mingw-w64-target.cmake sets up.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

# The -posix compilers carry std::thread and friends, which GoogleTest uses.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
