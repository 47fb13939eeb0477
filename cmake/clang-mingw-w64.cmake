# Shared by the per-architecture clang toolchain files: cross-compiles with
# clang for the mingw-w64 target named by TOOLCHAIN_PREFIX, against the same
# -posix libstdc++, headers and import libraries the GCC builds use, and lets
# ctest run the Windows programs under the Wine loader named by
# WINE_LOADER_NAME. The second compiler finds what GCC lets pass.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})

# clang looks for a GCC installation of the target but not for Debian's -posix
# one, whose libstdc++ (the one with std::thread, which GoogleTest uses) it
# must be shown. Every hand-given path of the clang builds is here.
set(SERVICELAUNCHER_MINGW_GCC /usr/lib/gcc/${TOOLCHAIN_PREFIX}/12-posix)
# As system headers, which our warnings (and -Werror) leave alone, and ahead
# of the C headers their #include_next looks for.
#
# GCC's mingw libstdc++ keeps its thread_local variables (std::call_once's
# among them) in emulated TLS; clang must address them the same way, or a
# std::call_once links against symbols the library does not have.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT
    "-femulated-tls -isystem ${SERVICELAUNCHER_MINGW_GCC}/include/c++ -isystem ${SERVICELAUNCHER_MINGW_GCC}/include/c++/${TOOLCHAIN_PREFIX}")
# -B: GCC's own crtbegin.o and crtend.o instead of mingw-w64's empty ones.
# i686 MinGW unwinds through DWARF frames, which libgcc's unwinder finds only
# once they are registered at start-up: GCC's crtend.o has a constructor that
# calls crtbegin.o's __gcc_register_frame for the exe's .eh_frame, and ends
# that section with its terminator. clang, not finding the -posix GCC, takes
# mingw-w64's files, which register nothing: every throw then ends in
# std::terminate. x64 unwinds through the SEH tables the image carries, which
# need no registration; there the -B changes nothing that matters.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${SERVICELAUNCHER_MINGW_GCC} -B${SERVICELAUNCHER_MINGW_GCC}")
# The static libstdc++ needs winpthread after it: its exception allocator
# locks with pthread mutexes, and its per-thread exception state lives in
# GCC's emulated thread-local storage (libgcc_eh), which keys it with
# pthreads. The GCC driver links these in that order by itself; clang's puts
# libgcc_eh last, after winpthread, so both are named here.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lstdc++ -lgcc_eh -lpthread")
