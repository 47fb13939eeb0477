# ctest's emulator for the Windows test programs of a cross build:
#
#   cmake -DWINE_LOADER=<loader> [-DEXIT_STATUS_ONLY=ON] -P RunWineTest.cmake -- <program> <arguments>...
#
# runs the program under Wine's loader with its output as it is. A GoogleTest
# program passes only when it exits with 0 and its own report lists at least
# one case, with every case run to its end and passed: a suite that skipped a
# case, ran none or wrote no report fails. A program that is not a GoogleTest
# program is marked EXIT_STATUS_ONLY and passes or fails with its exit status.
# No GTEST_ variable of the caller's reaches the program, so none can narrow
# the suite.
#
# One failure alone is excused: now and then the loader process trips glibc's
# exit-time assertion in ld.so after the program has ended, and exits with
# status 127. That is excused only when the program's own report is clean as
# above, and the assertion is the last thing it wrote; the excuse is one line
# in the output and, where SERVICELAUNCHER_EXCUSED_LOG names a file, one line
# there.
cmake_minimum_required(VERSION 3.25)

set(loader_assertion
    "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i == nloaded' failed!")
# What ld.so exits with after a failed assertion.
set(loader_assertion_status 127)

include(${CMAKE_CURRENT_LIST_DIR}/ScriptArguments.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WineEnvironment.cmake)
arguments_after_separator(command)
if(NOT WINE_LOADER OR NOT command)
  message(FATAL_ERROR
    "usage: cmake -DWINE_LOADER=<loader> [-DEXIT_STATUS_ONLY=ON] -P RunWineTest.cmake -- <program> <arguments>...")
endif()
list(GET command 0 program)
get_filename_component(program_name "${program}" NAME_WE)

# The caller's GoogleTest settings would narrow or redirect the suite this
# script judges (a filter, a shard of it, an output of their own): none
# reaches the program. Wine hands the program this environment, and Windows
# reads its names in any case, so a lower-case gtest_filter counts too.
execute_process(COMMAND ${CMAKE_COMMAND} -E environment OUTPUT_VARIABLE environment)
string(REGEX MATCHALL "\n[Gg][Tt][Ee][Ss][Tt]_[A-Za-z0-9_]*=" gtest_settings "\n${environment}")
foreach(setting IN LISTS gtest_settings)
  string(REGEX REPLACE "^\n(.*)=$" "\\1" name "${setting}")
  unset(ENV{${name}})
endforeach()

# Sets ${result} to the reasons the report in ${report_text} does not show a
# clean run; empty when every case it lists ran to its end and passed.
function(report_faults result report_text)
  set(faults)
  if(NOT report_text)
    list(APPEND faults "the program wrote no report")
  else()
    if(NOT report_text MATCHES "<testsuites [^>]*tests=\"([0-9]+)\"" OR CMAKE_MATCH_1 EQUAL 0)
      list(APPEND faults "the report lists no case")
    endif()
    if(NOT report_text MATCHES "<testsuites [^>]*failures=\"0\""
       OR NOT report_text MATCHES "<testsuites [^>]*errors=\"0\""
       OR report_text MATCHES "<failure" OR report_text MATCHES "<error")
      list(APPEND faults "the report shows a failure")
    endif()
    if(report_text MATCHES "status=\"notrun\"" OR report_text MATCHES "<skipped"
       OR report_text MATCHES "result=\"(skipped|suppressed)\"")
      list(APPEND faults "the report shows a case not run")
    endif()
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

wine_fixed_layout(fixed_layout)
execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} ${command}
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
if(NOT status STREQUAL "${loader_assertion_status}")
  list(APPEND not_excused "the exit status is ${status}")
endif()
string(STRIP "${errors}" errors)
string(FIND "${errors}" "\n" last_newline REVERSE)
math(EXPR last_line_start "${last_newline} + 1")
string(SUBSTRING "${errors}" ${last_line_start} -1 last_error_line)
string(STRIP "${last_error_line}" last_error_line)
if(NOT last_error_line STREQUAL loader_assertion)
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
