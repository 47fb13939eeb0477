# Windows x64 with mingw-w64 GCC: for installations without their 32-bit
# subsystem. Its programs run under Wine on every x86-64 machine, also where
# 32-bit ones cannot.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
# The -posix compilers carry std::thread and friends, which GoogleTest uses.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)
