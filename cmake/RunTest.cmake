# How every test program of ours is run and judged, in ctest and in the
# scripts alike (docs/decisions/0009-every-program-judged-by-its-report.md):
#
#   cmake [-DWINE_LOADER=<loader>] [-DEXIT_STATUS_ONLY=ON] [-DNAME=<name>] [-DREPORT_DIR=<folder>]
#         -P cmake/RunTest.cmake -- <program> <arguments>...
#
# runs the program with its output as it is: under Wine's loader where
# WINE_LOADER is given (a cross build's Windows programs), else directly (the
# build machine's, or Windows' own; a tool that runs the program, such as
# valgrind or `cmake -E env`, goes first in the command, and its exit status
# counts as the program's). NAME, the program's own name unless given, is
# what the verdict and the report are named after: the test's name. A script
# runs it from the project root, for example
#
#   cmake -DREPORT_DIR=build/reports -P cmake/RunTest.cmake -- build/native/tests/image/image_tests --exe=x64:build/windows-x64/ServiceLauncher.exe
#
# A GoogleTest program passes only when it exits with 0 and its own JSON
# report lists at least one case, every one run to its end and passed: a
# skipped, disabled or failed case, a case that never started (a global
# environment that skips lists every case as run, with the start time 0), no
# case, or no report fails it, and so does any exit status but 0, after
# however clean a report. The program
# names no report of its own (--gtest_output): this script names a fresh one
# per run, so that no earlier run's report can speak for this one, and keeps
# it afterwards as <NAME>.json in REPORT_DIR (the working folder unless
# given), for whoever wants to read it. A program that is not a GoogleTest
# program is marked EXIT_STATUS_ONLY and passes or fails with its exit status.
#
# Nothing of the caller's can narrow or quiet the check: no GTEST_ or
# TESTBRIDGE_ variable reaches the program (a filter on the command line is
# the test's own), nor a sanitizer's or valgrind's settings (ASAN_OPTIONS,
# LSAN_OPTIONS and the like, VALGRIND_OPTS); the runner names those it
# cleared. Those a tree wants its tests to run with, it gives on the test's
# command line (CMakePresets.json). The one way to narrow a run is
# SERVICELAUNCHER_TEST_FILTER, a GoogleTest filter for a developer's own
# loop: it is said on the first line, recorded in the kept report as
# "narrowed_by", refused for a test that picks its own cases, and refused
# whole in a CI run (CI set).
#
# WINE_DISPLAY_FILE names the file in which the tree's Wine session wrote
# the number of the display it started (cmake/WineSession.cmake): the
# program runs on that display.
cmake_minimum_required(VERSION 3.25)

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(ScriptArguments)
include(WineEnvironment)
arguments_after_separator(command)
set(usage "usage: cmake [-DWINE_LOADER=<loader>] [-DWINE_DISPLAY_FILE=<file>] [-DEXIT_STATUS_ONLY=ON] [-DNAME=<name>] "
          "[-DREPORT_DIR=<folder>] -P RunTest.cmake -- <program> <arguments>...")
string(JOIN "" usage ${usage})
if(NOT command)
  message(FATAL_ERROR "${usage}")
endif()
if(NAME)
  set(program_name "${NAME}")
else()
  list(GET command 0 program)
  get_filename_component(program_name "${program}" NAME_WE)
endif()
set(narrowing "$ENV{SERVICELAUNCHER_TEST_FILTER}")
if(NOT narrowing STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "")
  message(FATAL_ERROR "${program_name}: SERVICELAUNCHER_TEST_FILTER=${narrowing}: a CI run is never narrowed.")
endif()
if(NOT EXIT_STATUS_ONLY)
  foreach(argument IN LISTS command)
    # GoogleTest takes its flags after -, -- or, on Windows, /.
    if(argument MATCHES "^(-|--|/)gtest_output")
      message(FATAL_ERROR "${program_name}: ${argument}: the report is this script's to name (${usage})")
    endif()
    # GoogleTest takes the last filter given, which would widen the test's own.
    if(argument MATCHES "^(-|--|/)gtest_filter" AND NOT narrowing STREQUAL "")
      message(FATAL_ERROR "${program_name} picks its own cases (${argument}): "
                          "SERVICELAUNCHER_TEST_FILTER=${narrowing} cannot narrow it.")
    endif()
  endforeach()
  if(NOT narrowing STREQUAL "")
    message(NOTICE "${program_name}: narrowed to SERVICELAUNCHER_TEST_FILTER=${narrowing}, as its report records.")
    list(APPEND command "--gtest_filter=${narrowing}")
  endif()
endif()

# The caller's settings that would narrow, redirect or quiet what this script
# judges: GoogleTest's (a filter, TESTBRIDGE_TEST_ONLY, a shard, an output of
# their own), the sanitizers' (LSAN_OPTIONS=exitcode=0 passes a leak) and
# valgrind's (a suppression that matches everything). None reaches the
# program. Windows reads names in any case, and Wine hands the program this
# environment, so a lower-case gtest_filter counts too.
execute_process(COMMAND ${CMAKE_COMMAND} -E environment OUTPUT_VARIABLE environment)
set(cleared
    "[Gg][Tt][Ee][Ss][Tt]_[A-Za-z0-9_]*"                             # GTEST_FILTER, GTEST_SHARD_INDEX, ...
    "[Tt][Ee][Ss][Tt][Bb][Rr][Ii][Dd][Gg][Ee]_[A-Za-z0-9_]*"         # TESTBRIDGE_TEST_ONLY
    "[A-Za-z]*[Ss][Aa][Nn]_[A-Za-z_]*[Oo][Pp][Tt][Ii][Oo][Nn][Ss]"   # ASAN_OPTIONS, LSAN_OPTIONS, ...
    "[Vv][Aa][Ll][Gg][Rr][Ii][Nn][Dd]_[Oo][Pp][Tt][Ss]")              # VALGRIND_OPTS
list(JOIN cleared "|" cleared)
string(REGEX MATCHALL "\n(${cleared})=" settings "\n${environment}")
set(cleared_names)
foreach(setting IN LISTS settings)
  string(REGEX REPLACE "^\n(.*)=$" "\\1" name "${setting}")
  unset(ENV{${name}})
  list(APPEND cleared_names ${name})
endforeach()
if(cleared_names)
  list(JOIN cleared_names ", " cleared_names)
  message(NOTICE "${program_name}: runs without the caller's ${cleared_names}, as every test does "
                 "(to narrow a run: SERVICELAUNCHER_TEST_FILTER).")
endif()
if(WINE_DISPLAY_FILE AND EXISTS "${WINE_DISPLAY_FILE}")
  file(STRINGS "${WINE_DISPLAY_FILE}" display LIMIT_COUNT 1)
  set(ENV{DISPLAY} ":${display}")
endif()

if(NOT EXIT_STATUS_ONLY)
  # GoogleTest writes its report where GTEST_OUTPUT says; a name relative to
  # the working folder means the same file to Wine and to this script.
  string(RANDOM LENGTH 12 run_id)
  set(report "${program_name}-${run_id}.json")
  if(NOT REPORT_DIR)
    set(REPORT_DIR .)
  endif()
  set(kept "${REPORT_DIR}/${program_name}.json")
  file(MAKE_DIRECTORY "${REPORT_DIR}")
  file(REMOVE "${report}" "${kept}")
  set(ENV{GTEST_OUTPUT} "json:${report}")
endif()

if(WINE_LOADER)
  wine_fixed_layout(fixed_layout)
  set(command ${fixed_layout} ${WINE_LOADER} ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status)

if(EXIT_STATUS_ONLY)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program_name} failed: the exit status is ${status}.")
  endif()
  return()
endif()

# True in ${result} when the report's time stamp ${timestamp} is not a time
# a case started at: GoogleTest writes the start time 0 for a case it never
# started, in the machine's local time (1969-12-31 west of Greenwich), and
# MinGW's run-time formats no time before 1970, which leaves it empty.
function(never_started result timestamp)
  if(timestamp MATCHES "^(1969-12-31|1970-01-01)T" OR NOT timestamp MATCHES "^[0-9]+-[0-9]+-[0-9]+T")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets ${result} to the reasons the JSON report ${text} does not show a
# clean run: empty when it lists a case, and every case ran and passed.
function(report_faults result text)
  string(JSON suites ERROR_VARIABLE error LENGTH "${text}" testsuites)
  if(error)
    set(${result} "the report cannot be read (${error})" PARENT_SCOPE)
    return()
  endif()
  set(faults)
  # A clock that reads 1970 would make every case look as if it never started.
  string(JSON run_start ERROR_VARIABLE error GET "${text}" timestamp)
  never_started(clock_unset "${run_start}")
  if(clock_unset)
    set(${result} "the report's own start time, \"${run_start}\", cannot tell a case that started" PARENT_SCOPE)
    return()
  endif()
  set(cases 0)
  set(never)
  set(s 0)
  while(s LESS suites)
    string(JSON suite ERROR_VARIABLE error GET "${text}" testsuites ${s} name)
    string(JSON count ERROR_VARIABLE error LENGTH "${text}" testsuites ${s} testsuite)
    if(error)
      set(${result} "the report cannot be read (${error})" PARENT_SCOPE)
      return()
    endif()
    math(EXPR cases "${cases} + ${count}")
    set(c 0)
    while(c LESS count)
      set(case testsuites ${s} testsuite ${c})
      string(JSON name ERROR_VARIABLE error GET "${text}" ${case} name)
      string(JSON run ERROR_VARIABLE error GET "${text}" ${case} status)
      string(JSON outcome ERROR_VARIABLE error GET "${text}" ${case} result)
      string(JSON started ERROR_VARIABLE error GET "${text}" ${case} timestamp)
      never_started(not_started "${started}")
      # GoogleTest lists "failures" only for a case that has some.
      string(JSON failures ERROR_VARIABLE no_failures LENGTH "${text}" ${case} failures)
      if(NOT run STREQUAL "RUN" OR NOT outcome STREQUAL "COMPLETED")
        list(APPEND faults "${suite}.${name} was not run to its end (${run}, ${outcome})")
      elseif(not_started)
        list(APPEND never "${suite}.${name}")
      elseif(NOT no_failures)
        list(APPEND faults "${suite}.${name} failed")
      endif()
      math(EXPR c "${c} + 1")
    endwhile()
    math(EXPR s "${s} + 1")
  endwhile()
  if(never)
    list(LENGTH never count)
    list(GET never 0 first)
    string(CONCAT fault "${count} of ${cases} cases never started, ${first} the first: the report lists them run, "
                        "with the start time GoogleTest gives a case it did not start (a global environment that skipped?)")
    list(APPEND faults "${fault}")
  endif()
  if(cases EQUAL 0)
    list(APPEND faults "the report lists no case")
  endif()
  set(${result} "${faults}" PARENT_SCOPE)
endfunction()

if(EXISTS "${report}")
  file(READ "${report}" report_text)
  file(RENAME "${report}" "${kept}")
  report_faults(faults "${report_text}")
  if(NOT narrowing STREQUAL "")
    string(REGEX REPLACE "([\\\"])" "\\\\\\1" quoted "${narrowing}")
    string(JSON report_text ERROR_VARIABLE error SET "${report_text}" narrowed_by
           "\"SERVICELAUNCHER_TEST_FILTER=${quoted}\"")
    if(NOT error)
      file(WRITE "${kept}" "${report_text}")
    endif()
  endif()
else()
  set(faults "the program wrote no report")
endif()
if(NOT status STREQUAL "0")
  # GoogleTest's report shows no failure after the last case, such as a
  # failing TearDownTestSuite: the exit status alone does.
  if(NOT faults)
    set(faults "the exit status is ${status}, though the report shows every case passed")
  else()
    list(PREPEND faults "the exit status is ${status}")
  endif()
endif()
if(faults)
  list(JOIN faults "; " reasons)
  message(FATAL_ERROR "${program_name} failed: ${reasons}.")
endif()
