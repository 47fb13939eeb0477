# Where the Wine prefixes are, for CMake and the scripts alike: one prefix
# booted once for the checkout, WINE_BASE_PREFIX, and a copy of it, made of
# hard links (docs/decisions/0003-hard-linked-prefix.md), in each build tree
# or script's folder. Included, it sets WINE_BASE_PREFIX and defines
# wine_prefix_of(); run as
#   cmake -DFOLDER=<build tree or script's folder> -P cmake/WinePrefixLayout.cmake
# it prints the folder's prefix.
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)

cmake_path(SET WINE_BASE_PREFIX NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../build/wine-base")

# Sets ${result} to the prefix of the build tree or script's folder ${folder}.
function(wine_prefix_of result folder)
  set(${result} "${folder}/wineprefix" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT FOLDER)
    message(FATAL_ERROR "usage: cmake -DFOLDER=<dir> -P WinePrefixLayout.cmake")
  endif()
  wine_prefix_of(prefix "${FOLDER}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${prefix}")
endif()
