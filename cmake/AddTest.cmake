# How the tests add their programs and the tests that run them, in every
# tree: natively, cross-built (under Wine) and on Windows itself. Every test
# runs its program through the runner that judges it (RunTest.cmake); only
# how the program is started differs. In a cross build every such test runs
# under Wine, one at a time, in the tree's own prefix and its one Wine
# session, which fixtures make and hold around them.
include_guard(GLOBAL)
include(WideEntry)
include(WineEnvironment)
include(WinePrefixLayout)

set(SERVICELAUNCHER_TEST_ENVIRONMENT "" CACHE STRING
    "Settings (NAME=VALUE...) the tests' programs run with in a tree that is not cross-built")

if(CMAKE_CROSSCOMPILING)
  wine_prefix_of(prefix ${CMAKE_BINARY_DIR})
  set(SERVICELAUNCHER_WINEPREFIX ${prefix} CACHE PATH "The Wine prefix the tests run in")
  set(SERVICELAUNCHER_WINE_BASE ${WINE_BASE_PREFIX} CACHE PATH "The booted Wine prefix the tree's prefix copies")
  unset(prefix)
endif()

# servicelauncher_add_wine_fixtures(): in a cross build, the tests around all
# of the tree's Wine tests: wine_prefix makes the prefix and wine_session
# starts its session before them; wine_session_end ends the session after
# them, failing if it had ended before, and then wine_prefix_untouched fails
# if anything was written through the prefix's hard links.
function(servicelauncher_add_wine_fixtures)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(prefix -DWINEPREFIX=${SERVICELAUNCHER_WINEPREFIX})
  add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR}
                                    -DWINE_BASE=${SERVICELAUNCHER_WINE_BASE} ${prefix} -P ${here}/WinePrefix.cmake)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix RESOURCE_LOCK wine_prefix TIMEOUT 900)
  add_test(NAME wine_session COMMAND ${CMAKE_COMMAND} -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR} ${prefix}
                                     -DWINE_SESSION=start -P ${here}/WineSession.cmake)
  set_tests_properties(wine_session PROPERTIES FIXTURES_SETUP wine_session FIXTURES_REQUIRED wine_prefix
                                               RESOURCE_LOCK wine_prefix TIMEOUT 900)
  add_test(NAME wine_session_end COMMAND ${CMAKE_COMMAND} ${prefix} -DWINE_SESSION=end -P ${here}/WineSession.cmake)
  set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session FIXTURES_REQUIRED wine_prefix
                                                   RESOURCE_LOCK wine_prefix)
  add_test(NAME wine_prefix_untouched COMMAND ${CMAKE_COMMAND} ${prefix} -P ${here}/WinePrefixCheck.cmake)
  set_tests_properties(wine_prefix_untouched PROPERTIES FIXTURES_CLEANUP wine_prefix DEPENDS wine_session_end
                                                        RESOURCE_LOCK wine_prefix)
endfunction()

# servicelauncher_test_program(<target> [WIDE_ENTRY] SOURCES <file>... [LIBRARIES <library>...])
# A program of the tests, Windows-side in a Windows build: WIDE_ENTRY where it
# starts at wmain.
function(servicelauncher_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "WIDE_ENTRY" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${program_SOURCES})
  target_link_libraries(${target} PRIVATE ${program_LIBRARIES})
  if(program_WIDE_ENTRY)
    servicelauncher_wide_entry(${target})
  endif()
endfunction()

# servicelauncher_test(<name> COMMAND <program> [<argument>...] [WORKING_DIRECTORY <folder>]
#                      [TIMEOUT <seconds>] [EXIT_STATUS_ONLY])
# Test <name> runs <program> through the runner, which names the verdict and
# keeps the report after the test: a GoogleTest program, named by its target
# or, where a tool runs it (valgrind), by the tool's path; or, with
# EXIT_STATUS_ONLY, a program that writes no report (one of ours, or a
# tool's), judged by its exit status alone. In a cross build the program runs
# under Wine, in the tree's prefix and session, one test at a time: parallel
# first starts of a prefix collide, and the end-to-end suite installs a
# service there. In a tree that is not cross-built, the settings
# SERVICELAUNCHER_TEST_ENVIRONMENT lists (NAME=VALUE, the sanitizers' in the
# presets that build with them) are given to the program, as the runner
# clears the caller's.
function(servicelauncher_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "EXIT_STATUS_ONLY" "WORKING_DIRECTORY;TIMEOUT" "COMMAND")
  list(POP_FRONT test_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(runner ${CMAKE_COMMAND} -DNAME=${name})
  if(test_EXIT_STATUS_ONLY)
    list(APPEND runner -DEXIT_STATUS_ONLY=ON)
  endif()
  if(CMAKE_CROSSCOMPILING)
    list(APPEND runner -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  list(APPEND runner -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTest.cmake --)
  if(SERVICELAUNCHER_TEST_ENVIRONMENT AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND runner ${CMAKE_COMMAND} -E env ${SERVICELAUNCHER_TEST_ENVIRONMENT})
  endif()
  if(NOT test_WORKING_DIRECTORY)
    set(test_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${runner} ${program} ${test_COMMAND} WORKING_DIRECTORY ${test_WORKING_DIRECTORY})
  if(test_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${test_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "WINEPREFIX=${SERVICELAUNCHER_WINEPREFIX};WINELOADER=${CMAKE_CROSSCOMPILING_EMULATOR};${WINE_ENVIRONMENT}"
      FIXTURES_REQUIRED "wine_prefix;wine_session" RESOURCE_LOCK wine_prefix)
  endif()
endfunction()
