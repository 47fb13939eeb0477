# How every test program of ours is run and judged, in ctest and in the
# scripts alike:
#
#   cmake [-DWINE_LOADER=<loader>] [-DEXIT_STATUS_ONLY=ON] [-DNAME=<name>] -P cmake/RunTest.cmake -- <program> <arguments>...
#
# runs the program with its output as it is: under Wine's loader where
# WINE_LOADER is given (a cross build's Windows programs), else directly (the
# build machine's; a tool that runs the program, such as valgrind, goes first
# in the command, and its exit status counts as the program's). NAME, the
# program's own name unless given, is what the verdict and the report are
# named after: the test's name where a tool runs the program. A script runs
# it from the project root, for example
#
#   cmake -P cmake/RunTest.cmake -- build/native/tests/image/image_tests --exe=x64:build/windows-x64/ServiceLauncher.exe
#
# A GoogleTest program passes only when it exits with 0 and its own report
# lists at least one case, agrees with itself (its totals are its cases'), and
# shows every case run to its end and passed: a suite that skipped a case, ran
# none or wrote no report fails. The program names no report of its own
# (--gtest_output): this script names a fresh one per run, so that no earlier
# run's report can speak for this one. A program that is not a GoogleTest
# program is marked EXIT_STATUS_ONLY and passes or fails with its exit status.
# No GTEST_ or TESTBRIDGE_ variable of the caller's reaches the program, so
# none can narrow the suite; a filter on the command line is the test's own.
#
# Under Wine one failure alone is excused: now and then the loader process
# trips glibc's exit-time assertion in ld.so after the program has ended, and
# exits with status 127. That is excused only when the program's own report
# is clean as above, and the assertion is the last thing it wrote; the excuse
# is one line in the output and, where SERVICELAUNCHER_EXCUSED_LOG names a
# file, one line there. A program run directly has no such excuse.
cmake_minimum_required(VERSION 3.25)

set(loader_assertion
    "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i == nloaded' failed!")
# What ld.so exits with after a failed assertion.
set(loader_assertion_status 127)

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(ScriptArguments)
include(WineEnvironment)
arguments_after_separator(command)
set(usage "usage: cmake [-DWINE_LOADER=<loader>] [-DEXIT_STATUS_ONLY=ON] [-DNAME=<name>] -P RunTest.cmake -- <program> <arguments>...")
if(NOT command)
  message(FATAL_ERROR "${usage}")
endif()
if(NAME)
  set(program_name "${NAME}")
else()
  list(GET command 0 program)
  get_filename_component(program_name "${program}" NAME_WE)
endif()
if(NOT EXIT_STATUS_ONLY)
  foreach(argument IN LISTS command)
    # GoogleTest takes its flags after -, -- or, on Windows, /.
    if(argument MATCHES "^(-|--|/)gtest_output")
      message(FATAL_ERROR "${program_name}: ${argument}: the report is this script's to name (${usage})")
    endif()
  endforeach()
endif()

# The caller's GoogleTest settings would narrow or redirect the suite this
# script judges (a filter, GoogleTest's other filter TESTBRIDGE_TEST_ONLY, a
# shard of it, an output of their own): none reaches the program. Windows
# reads their names in any case, and Wine hands the program this environment,
# so a lower-case gtest_filter counts too.
execute_process(COMMAND ${CMAKE_COMMAND} -E environment OUTPUT_VARIABLE environment)
string(REGEX MATCHALL "\n([Gg][Tt][Ee][Ss][Tt]|[Tt][Ee][Ss][Tt][Bb][Rr][Ii][Dd][Gg][Ee])_[A-Za-z0-9_]*="
       gtest_settings "\n${environment}")
foreach(setting IN LISTS gtest_settings)
  string(REGEX REPLACE "^\n(.*)=$" "\\1" name "${setting}")
  unset(ENV{${name}})
endforeach()

# Sets ${out}_cases to the number of cases ${text} lists, and ${out}_failures,
# ${out}_errors, ${out}_skipped and ${out}_disabled to the number of those that
# failed, ended in error, were skipped, or were not run (GoogleTest's
# disabled cases, "notrun" or "suppressed").
function(tally_cases out text)
  foreach(count cases failures errors skipped disabled)
    set(${count} 0)
  endforeach()
  string(FIND "${text}" "<testcase " at)
  while(at GREATER -1)
    string(SUBSTRING "${text}" ${at} -1 text)
    string(SUBSTRING "${text}" 1 -1 after_start)
    string(FIND "${after_start}" "<testcase " next)
    if(next GREATER -1)
      math(EXPR length "${next} + 1")
      string(SUBSTRING "${text}" 0 ${length} case)
      set(at ${length})
    else()
      set(case "${text}")
      set(at -1)
    endif()
    math(EXPR cases "${cases} + 1")
    if(case MATCHES "<failure")
      math(EXPR failures "${failures} + 1")
    endif()
    if(case MATCHES "<error")
      math(EXPR errors "${errors} + 1")
    endif()
    if(case MATCHES "<skipped" OR case MATCHES "result=\"skipped\"")
      math(EXPR skipped "${skipped} + 1")
    endif()
    if(case MATCHES "status=\"notrun\"" OR case MATCHES "result=\"suppressed\"")
      math(EXPR disabled "${disabled} + 1")
    endif()
  endwhile()
  foreach(count cases failures errors skipped disabled)
    set(${out}_${count} ${${count}} PARENT_SCOPE)
  endforeach()
endfunction()

# Sets ${result} to a fault when an element's totals, in its opening tag
# ${tag}, disagree with the cases ${body} lists; empty when they agree. Each
# of GoogleTest's totals that the tag gives is compared, and those in
# ${required} must be there.
function(totals_fault result tag body required)
  tally_cases(listed "${body}")
  set(fault)
  foreach(count cases failures errors skipped disabled)
    if(count STREQUAL "cases")
      set(attribute tests)
    else()
      set(attribute ${count})
    endif()
    if(tag MATCHES " ${attribute}=\"([0-9]+)\"")
      if(NOT CMAKE_MATCH_1 EQUAL listed_${count})
        list(APPEND fault "${attribute}=\"${CMAKE_MATCH_1}\" where its cases show ${listed_${count}}")
      endif()
    elseif(attribute IN_LIST required)
      list(APPEND fault "no ${attribute} total")
    endif()
  endforeach()
  if(fault)
    string(REGEX MATCH "^<[a-z]+( name=\"[^\"]*\")?" element "${tag}")
    list(JOIN fault ", " fault)
    set(fault "the report's ${element}> gives ${fault}")
  endif()
  set(${result} "${fault}" PARENT_SCOPE)
endfunction()

# Sets ${result} to the reasons the report in ${report_text} does not show a
# clean run; empty when every case it lists ran to its end and passed, and
# its totals are its cases'.
function(report_faults result report_text)
  set(faults)
  if(NOT report_text)
    set(${result} "the program wrote no report" PARENT_SCOPE)
    return()
  endif()
  # The text a case printed, in CDATA sections, may hold anything, tags
  # included: only the markup around it is read.
  string(FIND "${report_text}" "<![CDATA[" start)
  while(start GREATER -1)
    string(SUBSTRING "${report_text}" 0 ${start} before)
    string(SUBSTRING "${report_text}" ${start} -1 rest)
    string(FIND "${rest}" "]]>" end)
    if(end EQUAL -1)
      set(rest)
    else()
      math(EXPR end "${end} + 3")
      string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    set(report_text "${before}${rest}")
    string(FIND "${report_text}" "<![CDATA[" start)
  endwhile()

  # The whole report: one <testsuites> element whose totals are its cases'.
  string(REGEX MATCHALL "<testsuites[ >]" roots "${report_text}")
  list(LENGTH roots root_count)
  if(NOT root_count EQUAL 1)
    list(APPEND faults "the report has ${root_count} <testsuites> elements, not one")
  else()
    string(REGEX MATCH "<testsuites[ >][^>]*>" root_tag "${report_text}")
    totals_fault(fault "${root_tag}" "${report_text}" "tests;failures;errors")
    if(fault)
      list(APPEND faults "${fault}")
    endif()
  endif()
  # Each <testsuite> against the cases from its start to the next one's.
  string(FIND "${report_text}" "<testsuite " at)
  while(at GREATER -1)
    string(SUBSTRING "${report_text}" ${at} -1 suite)
    string(SUBSTRING "${suite}" 1 -1 after_start)
    string(FIND "${after_start}" "<testsuite " next)
    if(next GREATER -1)
      math(EXPR length "${next} + 1")
      string(SUBSTRING "${suite}" 0 ${length} suite)
      math(EXPR at "${at} + ${length}")
    else()
      set(at -1)
    endif()
    string(REGEX MATCH "^<testsuite [^>]*>" suite_tag "${suite}")
    totals_fault(fault "${suite_tag}" "${suite}" "tests")
    if(fault)
      list(APPEND faults "${fault}")
    endif()
  endwhile()

  # What the cases show, whatever the totals say.
  tally_cases(listed "${report_text}")
  if(listed_cases EQUAL 0)
    list(APPEND faults "the report lists no case")
  endif()
  if(root_tag MATCHES " (failures|errors)=\"0*[1-9]" OR report_text MATCHES "<failure" OR report_text MATCHES "<error")
    list(APPEND faults "the report shows a failure")
  endif()
  if(report_text MATCHES "status=\"notrun\"" OR report_text MATCHES "<skipped"
     OR report_text MATCHES "result=\"(skipped|suppressed)\"")
    list(APPEND faults "the report shows a case not run")
  endif()
  set(${result} "${faults}" PARENT_SCOPE)
endfunction()

if(NOT EXIT_STATUS_ONLY)
  # GoogleTest writes its report where GTEST_OUTPUT says; a name relative to
  # the working folder means the same file to Wine and to this script. A name
  # of its own per run, so that no earlier run's report can speak for this one.
  string(RANDOM LENGTH 12 run_id)
  set(report "${program_name}-${run_id}.xml")
  file(REMOVE "${report}")
  set(ENV{GTEST_OUTPUT} "xml:${report}")
endif()

if(WINE_LOADER)
  wine_fixed_layout(fixed_layout)
  set(command ${fixed_layout} ${WINE_LOADER} ${command})
endif()
execute_process(COMMAND ${command}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE
                ERROR_VARIABLE errors ECHO_ERROR_VARIABLE)

if(EXIT_STATUS_ONLY)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program_name} failed: the exit status is ${status}.")
  endif()
  return()
endif()

set(report_text)
if(EXISTS "${report}")
  file(READ "${report}" report_text)
  file(REMOVE "${report}")
endif()
report_faults(faults "${report_text}")

if(status STREQUAL "0")
  if(faults)
    list(JOIN faults "; " reasons)
    message(FATAL_ERROR "${program_name} failed: the exit status is 0, but ${reasons}.")
  endif()
  return()
endif()

# The reasons the failure is not the loader's alone; empty when it is.
set(not_excused)
if(NOT WINE_LOADER OR NOT status STREQUAL "${loader_assertion_status}")
  list(APPEND not_excused "the exit status is ${status}")
endif()
string(STRIP "${errors}" errors)
string(FIND "${errors}" "\n" last_newline REVERSE)
math(EXPR last_line_start "${last_newline} + 1")
string(SUBSTRING "${errors}" ${last_line_start} -1 last_error_line)
string(STRIP "${last_error_line}" last_error_line)
if(WINE_LOADER AND NOT last_error_line STREQUAL loader_assertion)
  list(APPEND not_excused "the last line on standard error is not ld.so's exit-time assertion")
endif()
list(APPEND not_excused ${faults})

if(not_excused)
  list(JOIN not_excused "; " reasons)
  message(FATAL_ERROR "${program_name} failed: ${reasons}.")
endif()

set(excuse "${program_name}: excused exit status ${status}: every case passed, then Wine's loader tripped glibc's assertion at exit")
message(STATUS "${excuse}")
if(DEFINED ENV{SERVICELAUNCHER_EXCUSED_LOG} AND NOT "$ENV{SERVICELAUNCHER_EXCUSED_LOG}" STREQUAL "")
  file(APPEND "$ENV{SERVICELAUNCHER_EXCUSED_LOG}" "${excuse}\n")
endif()
