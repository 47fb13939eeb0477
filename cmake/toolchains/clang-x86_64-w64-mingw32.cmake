# Windows x64 with clang, the second compiler, which finds what GCC lets pass:
# cross-compiles for the mingw-w64 target against the same -posix libstdc++,
# headers and import libraries the GCC builds use. x64 alone
# (docs/decisions/0006-no-clang-x86-tree.md).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})

# clang looks for a GCC installation of the target but not for Debian's -posix
# one, whose libstdc++ (the one with std::thread, which GoogleTest uses) it
# must be shown. Its folder is named after GCC's version, so the -posix GCC
# itself is asked where it keeps its run-time: the folder of its libgcc, which
# holds libstdc++, its headers and crtbegin.o too. Every path the clang build
# is given comes from here.
execute_process(COMMAND ${TOOLCHAIN_PREFIX}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE mingw_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE mingw_gcc_result
                ERROR_QUIET)
if(NOT mingw_gcc_result EQUAL 0 OR NOT IS_ABSOLUTE "${mingw_libgcc}" OR NOT EXISTS "${mingw_libgcc}")
  message(FATAL_ERROR "clang for ${TOOLCHAIN_PREFIX} needs the run-time of ${TOOLCHAIN_PREFIX}-g++-posix "
                      "(g++-mingw-w64-x86-64-posix), which did not name its libgcc.")
endif()
cmake_path(GET mingw_libgcc PARENT_PATH SERVICELAUNCHER_MINGW_GCC)
# As system headers, which our warnings (and -Werror) leave alone, and ahead
# of the C headers their #include_next looks for.
#
# GCC's mingw libstdc++ keeps its thread_local variables (std::call_once's
# among them) in emulated TLS; clang must address them the same way, or a
# std::call_once links against symbols the library does not have.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT
    "-femulated-tls -isystem ${SERVICELAUNCHER_MINGW_GCC}/include/c++ -isystem ${SERVICELAUNCHER_MINGW_GCC}/include/c++/${TOOLCHAIN_PREFIX}")
# -B: GCC's own crtbegin.o and crtend.o instead of mingw-w64's empty ones,
# which register no unwind frames. x64 unwinds through the SEH tables the
# image carries and needs no registration, so here it changes nothing that
# matters; it keeps the link the one the GCC driver makes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${SERVICELAUNCHER_MINGW_GCC} -B${SERVICELAUNCHER_MINGW_GCC}")
# The static libstdc++ needs winpthread after it: its exception allocator
# locks with pthread mutexes, and its per-thread exception state lives in
# GCC's emulated thread-local storage (libgcc_eh), which keys it with
# pthreads. The GCC driver links these in that order by itself; clang's puts
# libgcc_eh last, after winpthread, so both are named here.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lstdc++ -lgcc_eh -lpthread")
