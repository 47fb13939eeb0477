# A toolchain file as a native MSYS2 shell amounts to: the system and the
# mingw GCC compilers, nothing else (no link flags, no emulator).
# scripts/test.sh builds the exe with it to prove that the project's own CMake
# makes every MinGW link static.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
