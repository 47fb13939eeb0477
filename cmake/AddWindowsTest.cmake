# How the tests add their Windows-side programs and the tests that run them.
# In a cross build every such test runs under Wine through the wrapper that
# judges its report (RunTest.cmake), one at a time, in the tree's own
# prefix and its one Wine session, which fixtures make and hold around them;
# on Windows itself it runs as it is.
include_guard(GLOBAL)
include(WideEntry)
include(WineEnvironment)
include(WinePrefixLayout)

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
# starts at wmain. In a cross build a test that names it runs it through the
# wrapper, which passes it only when it exits with 0 and its own report shows
# cases, every one passed.
function(servicelauncher_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "WIDE_ENTRY" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${program_SOURCES})
  target_link_libraries(${target} PRIVATE ${program_LIBRARIES})
  if(program_WIDE_ENTRY)
    servicelauncher_wide_entry(${target})
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                 ${CMAKE_COMMAND} -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR} -P
                 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTest.cmake --)
  endif()
endfunction()

# servicelauncher_test(<name> COMMAND <program> [<argument>...] [WORKING_DIRECTORY <folder>]
#                      [TIMEOUT <seconds>] [EXIT_STATUS_ONLY])
# Test <name> runs <program>: a target of servicelauncher_test_program(), or,
# with EXIT_STATUS_ONLY, a program that writes no report (one of ours, named
# by its target, or a tool's, by its path), which the wrapper judges by its
# exit status alone. In a cross build it runs in the tree's prefix and
# session, one test at a time: parallel first starts of a prefix collide, and
# the end-to-end suite installs a service there.
function(servicelauncher_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "EXIT_STATUS_ONLY" "WORKING_DIRECTORY;TIMEOUT" "COMMAND")
  if(test_EXIT_STATUS_ONLY)
    list(POP_FRONT test_COMMAND program)
    if(TARGET ${program})
      set(program $<TARGET_FILE:${program}>)
    endif()
    if(CMAKE_CROSSCOMPILING)
      set(program ${CMAKE_COMMAND} -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR} -DEXIT_STATUS_ONLY=ON -P
                  ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTest.cmake -- ${program})
    endif()
    list(PREPEND test_COMMAND ${program})
  endif()
  if(NOT test_WORKING_DIRECTORY)
    set(test_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${test_COMMAND} WORKING_DIRECTORY ${test_WORKING_DIRECTORY})
  if(test_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${test_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "WINEPREFIX=${SERVICELAUNCHER_WINEPREFIX};WINELOADER=${CMAKE_CROSSCOMPILING_EMULATOR};${WINE_ENVIRONMENT}"
      FIXTURES_REQUIRED "wine_prefix;wine_session" RESOURCE_LOCK wine_prefix)
  endif()
endfunction()
