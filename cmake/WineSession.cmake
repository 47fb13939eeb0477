# The one Wine session all of a build tree's tests run in, started by ctest's
# wine_prefix fixture before them, with the tree's prefix made first where it
# is not current (WinePrefix.cmake):
#
#   cmake -DWINE_LOADER=<loader> -DWINE_BASE=<booted prefix> -DWINEPREFIX=<tree's prefix> -P WineSession.cmake
#
# and ended by the fixture's cleanup (WinePrefixCheck.cmake, which includes
# this file for end_wine_session()).
#
# Left to itself, the wineserver Debian installs ends the session,
# services.exe with it, as soon as no program of the prefix runs: between
# every two tests. A test started then may meet a session that is ending: one,
# started as the previous test ended, found no service manager in any of its
# cases (OpenSCManagerW: RPC_S_SERVER_UNAVAILABLE). The server started here
# keeps the session until a minute after its last program, far longer than
# ctest takes between two tests; the cleanup ends it at once, and a run cut
# short leaves it behind for no longer.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)

# Written while the session start_wine_session began is meant to last.
set(wine_session_mark .servicelauncher-session)

# Starts the session in the prefix, ending any server it has first, in the
# Wine environment make_wine_prefix() left set. The server's output goes to
# /dev/null: a daemon holding ctest's pipes would make ctest wait for it. So
# does wineboot's, which starts the session's own programs (services.exe, the
# desktop): started by the first test instead, they would hold that test's
# output open, and ctest would wait for them as long as they live.
function(start_wine_session prefix)
  end_wineserver(${prefix})
  execute_process(COMMAND wineserver -p60 INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} wineboot INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  file(TOUCH ${prefix}/${wine_session_mark})
endfunction()

# Ends the session in the prefix, waiting for its server. The session must
# have lasted through the tests: had it ended between two of them, a later
# test would have met a session that was ending. So where one was started and
# its server was already gone, this fails (and the script goes on).
function(end_wine_session prefix)
  end_wineserver(${prefix} server_ended)
  if(EXISTS ${prefix}/${wine_session_mark})
    file(REMOVE ${prefix}/${wine_session_mark})
    if(NOT server_ended)
      message(SEND_ERROR "The tests' Wine session ended before the tests did: its wineserver was gone.")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  make_wine_prefix()
  start_wine_session(${WINEPREFIX})
endif()
