# Makes the Wine prefix of a build tree or script, a copy made of hard links
# of the prefix booted once for the checkout
# (docs/decisions/0003-hard-linked-prefix.md), booting that first where it is
# missing or another Wine made it:
#   cmake -DWINE_LOADER=<loader> -DWINEPREFIX=<prefix> [-DWINE_BASE=<booted prefix>] [-DGUARD_TEST=ON] -P cmake/WinePrefix.cmake
# GUARD_TEST makes the prefix of the test of the suites' guard: without the
# marker that lets the suites change it, and with the one that lets the
# guard's own test (and it alone) clean it; such a copy is made afresh every
# time.
#   cmake -DWINEPREFIX=<prefix> -DREMOVE=ON -P cmake/WinePrefix.cmake
# ends the prefix's wineserver and removes the prefix.
# The booted prefix is WinePrefixLayout.cmake's unless WINE_BASE names
# another. Included, it defines make_wine_prefix() and end_wineserver(), and
# sets wine_prefix_stamp.
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(WineEnvironment)
include(WinePrefixLayout)

# Written last, so that every file linked from the booted prefix is older.
set(wine_prefix_stamp .servicelauncher-prefix)
# C:\ of the prefix: lets the tests change it (tests/support/MachineGuard.h).
set(wine_prefix_marker drive_c/servicelauncher-test-prefix.txt)
# Marks the guard test's prefix instead, which the suites must refuse.
set(wine_guard_prefix_marker drive_c/servicelauncher-guard-test-prefix.txt)

# The wineserver of a prefix, waited for: it writes the registry files when it
# ends. An optional second argument is set to whether there was a server to end
# (wineserver -k succeeds only when it found one).
function(end_wineserver prefix)
  set(ENV{WINEPREFIX} ${prefix})
  execute_process(COMMAND wineserver -k RESULT_VARIABLE status ERROR_QUIET)
  execute_process(COMMAND wineserver -w)
  if(ARGC GREATER 1)
    if(status EQUAL 0)
      set(${ARGV1} TRUE PARENT_SCOPE)
    else()
      set(${ARGV1} FALSE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Succeeds (sets ${result} TRUE) when the prefix exists, made by this Wine.
function(prefix_current prefix result)
  set(${result} FALSE PARENT_SCOPE)
  if(EXISTS ${prefix}/system.reg AND EXISTS ${prefix}/${wine_prefix_stamp} AND EXISTS ${prefix}/${wine_prefix_marker})
    file(READ ${prefix}/${wine_prefix_stamp} made_by)
    if(made_by STREQUAL wine_version)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Makes WINEPREFIX from WINE_BASE (WINE_BASE_PREFIX where unset), booting
# that first where WINE_LOADER's Wine did not make it, unless WINEPREFIX is
# current already.
function(make_wine_prefix)
  if(NOT WINE_BASE)
    set(WINE_BASE ${WINE_BASE_PREFIX})
  endif()
  foreach(variable WINE_LOADER WINEPREFIX)
    if(NOT ${variable})
      message(FATAL_ERROR "usage: cmake -DWINE_LOADER=<loader> -DWINEPREFIX=<dir> [-DWINE_BASE=<dir>] -P WinePrefix.cmake")
    endif()
  endforeach()

  execute_process(COMMAND ${WINE_LOADER} --version OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set_wine_environment()
  set(ENV{WINELOADER} ${WINE_LOADER})

  prefix_current(${WINEPREFIX} tree_current)
  if(tree_current)
    return()
  endif()

  # Trees that start their suites together boot the shared prefix once.
  file(LOCK ${WINE_BASE}.lock GUARD PROCESS TIMEOUT 900)
  prefix_current(${WINE_BASE} base_current)
  if(NOT base_current)
    message(STATUS "Booting the Wine prefix every build tree copies: ${WINE_BASE}")
    if(EXISTS ${WINE_BASE})
      end_wineserver(${WINE_BASE})
      file(REMOVE_RECURSE ${WINE_BASE})
    endif()
    set(ENV{WINEPREFIX} ${WINE_BASE})
    wine_fixed_layout(fixed_layout)
    execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} wineboot -i COMMAND_ERROR_IS_FATAL ANY)
    end_wineserver(${WINE_BASE})
    file(WRITE ${WINE_BASE}/${wine_prefix_marker} "Made by a ServiceLauncher build tree for its tests, which may change it.\n")
    file(WRITE ${WINE_BASE}/${wine_prefix_stamp} "${wine_version}")
  endif()

  if(EXISTS ${WINEPREFIX})
    end_wineserver(${WINEPREFIX})
    file(REMOVE_RECURSE ${WINEPREFIX})
  endif()
  message(STATUS "Copying it, as hard links, to ${WINEPREFIX}")
  execute_process(COMMAND cp -al ${WINE_BASE} ${WINEPREFIX} COMMAND_ERROR_IS_FATAL ANY)
  # wineserver rewrites in place a file that has more than one link, which
  # would give every tree one registry: the registry, the .ini files and the
  # update stamp become files of their own.
  file(GLOB_RECURSE rewritten LIST_DIRECTORIES false ${WINEPREFIX}/*.reg ${WINEPREFIX}/*.ini ${WINEPREFIX}/.update-timestamp)
  foreach(file IN LISTS rewritten)
    file(COPY_FILE ${file} ${file}.own)
    file(RENAME ${file}.own ${file})
  endforeach()
  if(GUARD_TEST)
    file(REMOVE ${WINEPREFIX}/${wine_prefix_marker})
    file(WRITE ${WINEPREFIX}/${wine_guard_prefix_marker}
         "Made by a ServiceLauncher build tree for the test of the suites' guard, which may clean it.\n")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(REMOVE)
    end_wineserver(${WINEPREFIX})
    file(REMOVE_RECURSE ${WINEPREFIX})
  else()
    make_wine_prefix()
  endif()
endif()
