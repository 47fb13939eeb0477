# Makes a Wine prefix of its own for a build tree, or for a script:
#
#   cmake -DWINE_LOADER=<loader> -DWINE_BASE=<booted prefix> -DWINEPREFIX=<tree's prefix> -P WinePrefix.cmake
#
# Included, it makes nothing itself: it defines make_wine_prefix(), which does
# the same for ctest's wine_prefix fixture (WineSession.cmake), and
# end_wineserver() and wine_prefix_stamp, which the session and the check
# after the tests (WinePrefixCheck.cmake) use too.
#
# Booting a prefix takes time and disk (docs/developing.md has the figure),
# nearly all of it the DLL copies in system32 and syswow64. So one prefix is
# booted once for every tree of the checkout, and each tree's prefix is a copy
# of it made of hard links: made in well under a second, costing almost no
# disk, and with a wineserver of its own, so that the trees' suites can run
# side by side. A link is safe only for a file nobody rewrites. The registry
# files are not: wineserver rewrites a file that has more than one link in
# place, which would give every tree one registry. So they, and the few other
# files Wine may rewrite, are copies of their own; the check after the tests
# proves that nothing else was written. A copy made by
# another Wine version than the one now installed is made afresh, since Wine
# would update it in place.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WineEnvironment.cmake)
wine_fixed_layout(fixed_layout)

# Written last, so that every file linked from the booted prefix is older.
set(wine_prefix_stamp .servicelauncher-prefix)
# C:\ of the prefix: lets the tests change it (tests/support/MachineGuard.h).
set(wine_prefix_marker drive_c/servicelauncher-test-prefix.txt)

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

# Makes WINEPREFIX from WINE_BASE, booting that first where WINE_LOADER's Wine
# did not make it, unless WINEPREFIX is current already. Leaves the Wine
# environment, WINELOADER included, set for whatever the script starts next.
function(make_wine_prefix)
  foreach(variable WINE_LOADER WINE_BASE WINEPREFIX)
    if(NOT ${variable})
      cmake_path(GET CMAKE_SCRIPT_MODE_FILE FILENAME script)
      message(FATAL_ERROR "usage: cmake -DWINE_LOADER=<loader> -DWINE_BASE=<dir> -DWINEPREFIX=<dir> -P ${script}")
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
  # The registry, the .ini files and the update stamp become files of their own.
  file(GLOB_RECURSE rewritten LIST_DIRECTORIES false ${WINEPREFIX}/*.reg ${WINEPREFIX}/*.ini ${WINEPREFIX}/.update-timestamp)
  foreach(file IN LISTS rewritten)
    file(COPY_FILE ${file} ${file}.own)
    file(RENAME ${file}.own ${file})
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  make_wine_prefix()
endif()
