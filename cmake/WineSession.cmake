# The one Wine session of a prefix, for ctest's fixture and the scripts alike
# (docs/decisions/0002-one-wine-session-per-tree.md):
#   cmake -DWINE_LOADER=<loader> -DWINEPREFIX=<prefix> [-DWINE_DISPLAY_FILE=<file>] -DWINE_SESSION=start -P cmake/WineSession.cmake
#   cmake -DWINEPREFIX=<prefix> -DWINE_SESSION=end -P cmake/WineSession.cmake
# start ends any server the prefix has and boots the session under a server
# that outlives its last program by a minute; end ends it at once, and fails
# where it had ended before. With WINE_DISPLAY_FILE (a tree's session), the
# session gets a display of its own first: an Xvfb that lasts as long as the
# session's server, its number written to that file for the runner
# (cmake/RunTest.cmake), so that the suites draw their windows on it however
# ctest is started, and never on the caller's desktop. Included, it defines
# start_wine_session() and end_wine_session().
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(WineEnvironment)
include(WinePrefix)

# Written while the session start_wine_session began is meant to last.
set(wine_session_mark .servicelauncher-session)

# Starts the session in the prefix, with WINE_LOADER's Wine and the Wine
# environment. The server's output goes to /dev/null: a daemon holding ctest's
# pipes would make ctest wait for it. So does wineboot's, which starts the
# session's own programs (services.exe, the desktop): started by the first
# test instead, they would hold that test's output open, and ctest would wait
# for them as long as they live.
function(start_wine_session prefix)
  end_wineserver(${prefix})
  set_wine_environment()
  set(ENV{WINELOADER} ${WINE_LOADER})
  set(ENV{WINEPREFIX} ${prefix})
  wine_fixed_layout(fixed_layout)
  execute_process(COMMAND wineserver -p60 INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  if(WINE_DISPLAY_FILE)
    start_session_display(${WINE_DISPLAY_FILE})
  endif()
  execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} wineboot INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                  COMMAND_ERROR_IS_FATAL ANY)
  file(TOUCH ${prefix}/${wine_session_mark})
endfunction()

# Starts the Xvfb of the session whose server runs (WINEPREFIX), on a free
# display that Xvfb picks itself, and sets DISPLAY to it. A watcher ends it,
# and removes ${display_file}, when the server ends, even where nobody ends
# the session (ctest cut short): a display lasts no longer than its session.
function(start_session_display display_file)
  find_program(xvfb Xvfb NO_CACHE)
  if(NOT xvfb)
    message(FATAL_ERROR "The Wine session needs a display of its own, and Xvfb was not found "
                        "(Debian package xvfb; bash scripts/setup.sh brings it).")
  endif()
  file(REMOVE ${display_file})
  execute_process(
    COMMAND sh -c [=[
      "$2" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$1.new" </dev/null >/dev/null 2>&1 &
      xvfb=$!
      (wineserver -w; kill "$xvfb"; rm -f "$1") </dev/null >/dev/null 2>&1 &
      tries=0
      until [ -s "$1.new" ]; do
        kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 100 ] || exit 1
        tries=$((tries + 1))
        sleep 0.1
      done
      mv "$1.new" "$1"]=] sh ${display_file} ${xvfb}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The Wine session's display did not start: Xvfb ended or gave no display number in 10 s.")
  endif()
  file(STRINGS ${display_file} display LIMIT_COUNT 1)
  set(ENV{DISPLAY} ":${display}")
endfunction()

# Ends the session in the prefix, waiting for its server. Where one was
# started and its server was already gone, a later program would have met a
# session that was ending: this fails (and the script goes on).
function(end_wine_session prefix)
  end_wineserver(${prefix} server_ended)
  if(EXISTS ${prefix}/${wine_session_mark})
    file(REMOVE ${prefix}/${wine_session_mark})
    if(NOT server_ended)
      message(SEND_ERROR "The Wine session ended too early: its wineserver was gone.")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT WINEPREFIX OR NOT WINE_SESSION MATCHES "^(start|end)$" OR (WINE_SESSION STREQUAL start AND NOT WINE_LOADER))
    message(FATAL_ERROR "usage: cmake [-DWINE_LOADER=<loader>] -DWINEPREFIX=<dir> -DWINE_SESSION=start|end -P WineSession.cmake")
  endif()
  if(WINE_SESSION STREQUAL start)
    start_wine_session(${WINEPREFIX})
  else()
    end_wine_session(${WINEPREFIX})
  endif()
endif()
