# Makes a build tree's own Wine prefix, for ctest's wine_prefix fixture:
#
#   cmake -DWINE_LOADER=<loader> -DWINE_BASE=<booted prefix> -DWINEPREFIX=<tree's prefix> -P WinePrefix.cmake
#
# and with -DSESSION=ON, before the tree's tests: starts the Wine session they
# all run in (start_session says why); or, with -DCHECK=ON and WINEPREFIX
# alone, after the tree's tests: ends that session and fails if anything was
# written through the prefix's hard links.
#
# Booting a prefix takes time and 1.2 GB, nearly all of it the DLL copies in
# system32 and syswow64. So one prefix is booted once for every tree of the
# checkout, and each tree's prefix is a copy of it made of hard links: made in
# well under a second, costing almost no disk, and with a wineserver of its
# own, so that the trees' suites can run side by side. A link is safe only for
# a file nobody rewrites. The registry files are not: wineserver rewrites a
# file that has more than one link in place, which would give every tree one
# registry. So they, and the few other files Wine may rewrite, are copies of
# their own; the check after the tests proves that nothing else was written.
# A copy made by another Wine version than the one now installed is made
# afresh, since Wine would update it in place.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WineLayout.cmake)
wine_fixed_layout(fixed_layout)

# Written last, so that every file linked from the booted prefix is older.
set(stamp .servicelauncher-prefix)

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

# Written while the session start_session began is meant to last.
set(session_mark .servicelauncher-session)

if(CHECK)
  # The session must have lasted through the tests: had it ended between two
  # of them, a later test would have met a session that was ending.
  end_wineserver(${WINEPREFIX} server_ended)
  if(EXISTS ${WINEPREFIX}/${session_mark})
    file(REMOVE ${WINEPREFIX}/${session_mark})
    if(NOT server_ended)
      message(SEND_ERROR "The tests' Wine session ended before the tests did: its wineserver was gone.")
    endif()
  endif()
  # A file still linked to the booted prefix and changed since it was booted
  # was written through the link, into every prefix that shares it.
  execute_process(COMMAND find ${WINEPREFIX} -type f -links +1 -newer ${WINEPREFIX}/${stamp}
                  OUTPUT_VARIABLE written_through COMMAND_ERROR_IS_FATAL ANY)
  if(written_through)
    message(FATAL_ERROR "Written through the prefix's hard links, so into every tree's prefix:\n${written_through}")
  endif()
  return()
endif()

foreach(variable WINE_LOADER WINE_BASE WINEPREFIX)
  if(NOT ${variable})
    message(FATAL_ERROR "usage: cmake -DWINE_LOADER=<loader> -DWINE_BASE=<dir> -DWINEPREFIX=<dir> -P WinePrefix.cmake")
  endif()
endforeach()

execute_process(COMMAND ${WINE_LOADER} --version OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(ENV{WINEDEBUG} -all)
# Keeps a Wine build that would offer Mono or Gecko from asking in a dialog.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
set(ENV{WINELOADER} ${WINE_LOADER})

# Succeeds (sets ${result} TRUE) when the prefix exists, made by this Wine.
function(prefix_current prefix result)
  set(${result} FALSE PARENT_SCOPE)
  if(EXISTS ${prefix}/system.reg AND EXISTS ${prefix}/${stamp})
    file(READ ${prefix}/${stamp} made_by)
    if(made_by STREQUAL wine_version)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# One Wine session for all the tree's tests. Left to itself, the wineserver
# Debian installs ends the session, services.exe with it, as soon as no
# program of the prefix runs: between every two tests. A test started then
# may meet a session that is ending: one, started as the previous test
# ended, found no service manager in any of its cases (OpenSCManagerW:
# RPC_S_SERVER_UNAVAILABLE). The server started here keeps the session until
# a minute after its last program, far longer than ctest takes between two
# tests; the check after the tests ends it at once, and a run cut short
# leaves it behind for no longer. Its output goes to /dev/null: a daemon
# holding ctest's pipes would make ctest wait for it. So does wineboot's,
# which starts the session's own programs (services.exe, the desktop):
# started by the first test instead, they would hold that test's output
# open, and ctest would wait for them as long as they live.
function(start_session prefix)
  if(NOT SESSION)
    return()
  endif()
  end_wineserver(${prefix})
  execute_process(COMMAND wineserver -p60 INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} wineboot INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  file(TOUCH ${prefix}/${session_mark})
endfunction()

prefix_current(${WINEPREFIX} tree_current)
if(tree_current)
  start_session(${WINEPREFIX})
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
  file(WRITE ${WINE_BASE}/${stamp} "${wine_version}")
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
start_session(${WINEPREFIX})
