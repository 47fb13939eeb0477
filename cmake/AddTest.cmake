# How the tests add their programs and the tests that run them, in every
# tree: natively, cross-built (under Wine) and on Windows itself. Every test
# runs its program through the runner that judges it (RunTest.cmake); only
# how the program is started differs. In a cross build every such test runs
# under Wine, one at a time, in the tree's own prefix and its one Wine
# session, which fixtures make and hold around them; the session brings its
# own display (WineSession.cmake).
#
# Configure fails where a test escapes the runner: a test added otherwise
# (add_test, gtest_discover_tests), one DISABLED or given a property that
# lets ctest pass it on something else than the runner's verdict (WILL_FAIL,
# PASS_REGULAR_EXPRESSION, SKIP_REGULAR_EXPRESSION, SKIP_RETURN_CODE), and a
# program linked with GoogleTest's own main, which ignores arguments it does
# not know (test_main refuses them).
include_guard(GLOBAL)
include(WideEntry)
include(WineEnvironment)
include(WinePrefixLayout)

set(SERVICELAUNCHER_TEST_ENVIRONMENT "" CACHE STRING
    "Settings (NAME=VALUE...) the tests' programs run with in a tree that is not cross-built")

# The tree's Wine prefix, and the booted prefix it copies: worked out afresh
# on every configure, never cached, so that no earlier value can stay.
if(CMAKE_CROSSCOMPILING)
  wine_prefix_of(SERVICELAUNCHER_WINEPREFIX ${CMAKE_BINARY_DIR})
  set(SERVICELAUNCHER_WINE_BASE ${WINE_BASE_PREFIX})
  # Where the session writes the number of the display it started.
  set(SERVICELAUNCHER_WINE_DISPLAY ${CMAKE_BINARY_DIR}/wine-display)
endif()

# servicelauncher_left_out(<tests> <reason>): configure leaves these tests
# out of the tree; said here, and listed with the reason in the tree's
# suites-left-out.txt, which scripts/test.sh's summary shows. The caller
# fails a CI run instead where one must have them.
function(servicelauncher_left_out tests reason)
  message(WARNING "${tests}: not added, so not run: ${reason}")
  # One list element a line, whatever the reason holds.
  string(REPLACE ";" "," line "${tests}: ${reason}")
  set_property(GLOBAL APPEND PROPERTY SERVICELAUNCHER_LEFT_OUT "${line}")
endfunction()

# At the end of the tree's configure: every test of every folder came
# through servicelauncher_test(), and the list of what was left out.
function(_servicelauncher_check_tree)
  get_property(registered GLOBAL PROPERTY SERVICELAUNCHER_TESTS)
  set(folders ${CMAKE_SOURCE_DIR})
  set(escaped)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST registered)
        list(APPEND escaped "${test} (${folder})")
      endif()
    endforeach()
    get_property(discovered DIRECTORY ${folder} PROPERTY TEST_INCLUDE_FILES)
    if(discovered)
      list(APPEND escaped "the tests ${folder} adds at build time (${discovered})")
    endif()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE ours)
    if(ours)
      get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries MATCHES "(^|;)(GTest::gtest_main|GTest::Main|gtest_main)(;|$)")
          message(SEND_ERROR "${target} links GoogleTest's own main, which ignores arguments it does not know: "
                             "link test_main instead.")
        endif()
      endforeach()
    endif()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
  if(escaped)
    list(JOIN escaped ", " escaped)
    message(SEND_ERROR "Tests not added by servicelauncher_test() (cmake/AddTest.cmake), so not judged by the "
                       "runner: ${escaped}.")
  endif()
  get_property(left_out GLOBAL PROPERTY SERVICELAUNCHER_LEFT_OUT)
  # Written on every configure, so that it never speaks of an earlier one.
  file(WRITE ${CMAKE_BINARY_DIR}/suites-left-out.txt "")
  foreach(line IN LISTS left_out)
    file(APPEND ${CMAKE_BINARY_DIR}/suites-left-out.txt "${line}\n")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _servicelauncher_check_tree)

# At the end of a folder's configure: no test of its own that ctest would
# pass or skip on something else than the runner's verdict.
function(_servicelauncher_check_folder)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    foreach(property DISABLED WILL_FAIL PASS_REGULAR_EXPRESSION SKIP_REGULAR_EXPRESSION SKIP_RETURN_CODE)
      get_test_property(${test} ${property} value)
      if(value STREQUAL "NOTFOUND" OR (property MATCHES "^(DISABLED|WILL_FAIL)$" AND NOT value))
        continue()
      endif()
      message(SEND_ERROR "Test ${test} has ${property} ${value}: ctest would then pass or skip it whatever "
                         "the runner says.")
    endforeach()
  endforeach()
endfunction()

# servicelauncher_add_wine_fixtures(): in a cross build, the tests around all
# of the tree's Wine tests: wine_prefix makes the prefix and wine_session
# starts its session, on a display of its own, before them;
# wine_session_end ends the session after them, failing if it had ended
# before, and then wine_prefix_untouched fails if anything was written
# through the prefix's hard links.
function(servicelauncher_add_wine_fixtures)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(script ${CMAKE_COMMAND} -DWINEPREFIX=${SERVICELAUNCHER_WINEPREFIX})
  set(loader -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR})
  set(display -DWINE_DISPLAY_FILE=${SERVICELAUNCHER_WINE_DISPLAY})
  servicelauncher_test(wine_prefix HOST_PROGRAM EXIT_STATUS_ONLY TIMEOUT 900
                       COMMAND ${script} ${loader} -DWINE_BASE=${SERVICELAUNCHER_WINE_BASE} -P ${here}/WinePrefix.cmake)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix FIXTURES_REQUIRED "")
  servicelauncher_test(wine_session HOST_PROGRAM EXIT_STATUS_ONLY TIMEOUT 900
                       COMMAND ${script} ${loader} ${display} -DWINE_SESSION=start -P ${here}/WineSession.cmake)
  set_tests_properties(wine_session PROPERTIES FIXTURES_SETUP wine_session FIXTURES_REQUIRED wine_prefix)
  servicelauncher_test(wine_session_end HOST_PROGRAM EXIT_STATUS_ONLY
                       COMMAND ${script} -DWINE_SESSION=end -P ${here}/WineSession.cmake)
  set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session FIXTURES_REQUIRED wine_prefix)
  servicelauncher_test(wine_prefix_untouched HOST_PROGRAM EXIT_STATUS_ONLY
                       COMMAND ${script} -P ${here}/WinePrefixCheck.cmake)
  set_tests_properties(wine_prefix_untouched PROPERTIES FIXTURES_CLEANUP wine_prefix FIXTURES_REQUIRED ""
                                                        DEPENDS wine_session_end)
endfunction()

# servicelauncher_test_program(<target> [WIDE_ENTRY] SOURCES <file>... [LIBRARIES <library>...])
# A program of the tests, Windows-side in a Windows build: WIDE_ENTRY where it
# starts at wmain. One that needs no main of its own links test_main
# (tests/GoogleTestMain.cpp), never GoogleTest's.
function(servicelauncher_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "WIDE_ENTRY" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${program_SOURCES})
  target_link_libraries(${target} PRIVATE ${program_LIBRARIES})
  if(program_WIDE_ENTRY)
    servicelauncher_wide_entry(${target})
  endif()
endfunction()

# servicelauncher_test(<name> COMMAND <program> [<argument>...] [WORKING_DIRECTORY <folder>]
#                      [TIMEOUT <seconds>] [EXIT_STATUS_ONLY] [HOST_PROGRAM])
# Test <name> runs <program> through the runner, which names the verdict and
# keeps the report in the tree's reports/ folder: a GoogleTest program, named
# by its target or, where a tool runs it (valgrind), by the tool's path; or,
# with EXIT_STATUS_ONLY, a program that writes no report (one of ours, a
# tool's or a script), judged by its exit status alone. In a cross build the
# program runs under Wine, in the tree's prefix and session, one test at a
# time: parallel first starts of a prefix collide, and the end-to-end suite
# installs a service there; a HOST_PROGRAM (a script) runs on the build
# machine, in the same prefix and session. In a tree that is not
# cross-built, the settings SERVICELAUNCHER_TEST_ENVIRONMENT lists
# (NAME=VALUE, the sanitizers' in the presets that build with them) are given
# to the program, as the runner clears the caller's.
function(servicelauncher_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "EXIT_STATUS_ONLY;HOST_PROGRAM" "WORKING_DIRECTORY;TIMEOUT" "COMMAND")
  list(POP_FRONT test_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(runner ${CMAKE_COMMAND} -DNAME=${name} -DREPORT_DIR=${CMAKE_BINARY_DIR}/reports)
  if(test_EXIT_STATUS_ONLY)
    list(APPEND runner -DEXIT_STATUS_ONLY=ON)
  endif()
  if(CMAKE_CROSSCOMPILING)
    if(NOT test_HOST_PROGRAM)
      list(APPEND runner -DWINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    list(APPEND runner -DWINE_DISPLAY_FILE=${SERVICELAUNCHER_WINE_DISPLAY})
  endif()
  list(APPEND runner -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTest.cmake --)
  if(SERVICELAUNCHER_TEST_ENVIRONMENT AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND runner ${CMAKE_COMMAND} -E env ${SERVICELAUNCHER_TEST_ENVIRONMENT})
  endif()
  if(NOT test_WORKING_DIRECTORY)
    set(test_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${runner} ${program} ${test_COMMAND} WORKING_DIRECTORY ${test_WORKING_DIRECTORY})
  set_property(GLOBAL APPEND PROPERTY SERVICELAUNCHER_TESTS ${name})
  get_property(checked DIRECTORY PROPERTY SERVICELAUNCHER_FOLDER_CHECKED)
  if(NOT checked)
    set_property(DIRECTORY PROPERTY SERVICELAUNCHER_FOLDER_CHECKED ON)
    cmake_language(DEFER CALL _servicelauncher_check_folder)
  endif()
  if(test_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${test_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "WINEPREFIX=${SERVICELAUNCHER_WINEPREFIX};WINELOADER=${CMAKE_CROSSCOMPILING_EMULATOR};${WINE_ENVIRONMENT}"
      FIXTURES_REQUIRED "wine_prefix;wine_session" RESOURCE_LOCK wine_prefix)
  endif()
endfunction()
