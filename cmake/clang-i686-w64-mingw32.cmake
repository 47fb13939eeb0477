# Windows x86 built with clang: the second compiler's view of the product.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(WINE_LOADER_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake)
