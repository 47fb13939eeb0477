# After a build tree's tests, with its Wine session ended: fails if anything
# was written through the prefix's hard links, so into every prefix that
# shares them (docs/decisions/0003-hard-linked-prefix.md):
#   cmake -DWINEPREFIX=<tree's prefix> -P cmake/WinePrefixCheck.cmake
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(WinePrefix)

if(NOT WINEPREFIX)
  message(FATAL_ERROR "usage: cmake -DWINEPREFIX=<dir> -P WinePrefixCheck.cmake")
endif()
# A file still linked to the booted prefix and changed since it was booted
# was written through the link.
execute_process(COMMAND find ${WINEPREFIX} -type f -links +1 -newer ${WINEPREFIX}/${wine_prefix_stamp}
                OUTPUT_VARIABLE written_through COMMAND_ERROR_IS_FATAL ANY)
if(written_through)
  message(FATAL_ERROR "Written through the prefix's hard links, so into every tree's prefix:\n${written_through}")
endif()
