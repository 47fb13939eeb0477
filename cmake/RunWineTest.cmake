# ctest's emulator for the Windows test programs of a cross build:
#
#   cmake -DWINE_LOADER=<loader> -P RunWineTest.cmake -- <program> <arguments>...
#
# runs the GoogleTest program under Wine's loader with its output as it is, and
# passes or fails with it. One failure alone is excused: now and then the
# loader process trips glibc's exit-time assertion in ld.so after the program
# has ended, and exits with status 127. That is excused only when the program's
# own report says every case ran and none failed, and the assertion is the last
# thing it wrote; the excuse is one line in the output and, where
# SERVICELAUNCHER_EXCUSED_LOG names a file, one line there.
cmake_minimum_required(VERSION 3.25)

set(loader_assertion
    "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i == nloaded' failed!")
# What ld.so exits with after a failed assertion.
set(loader_assertion_status 127)

include(${CMAKE_CURRENT_LIST_DIR}/ScriptArguments.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WineLayout.cmake)
arguments_after_separator(command)
if(NOT WINE_LOADER OR NOT command)
  message(FATAL_ERROR "usage: cmake -DWINE_LOADER=<loader> -P RunWineTest.cmake -- <program> <arguments>...")
endif()
list(GET command 0 program)
get_filename_component(program_name "${program}" NAME_WE)

# GoogleTest writes its report where GTEST_OUTPUT says; a name relative to the
# working folder means the same file to Wine and to this script. A name of its
# own per run, so that no earlier run's report can speak for this one.
string(RANDOM LENGTH 12 run_id)
set(report "${program_name}-${run_id}.xml")
file(REMOVE "${report}")
set(ENV{GTEST_OUTPUT} "xml:${report}")

wine_fixed_layout(fixed_layout)
execute_process(COMMAND ${fixed_layout} ${WINE_LOADER} ${command}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE
                ERROR_VARIABLE errors ECHO_ERROR_VARIABLE)
set(report_text)
if(EXISTS "${report}")
  file(READ "${report}" report_text)
  file(REMOVE "${report}")
endif()

if(status STREQUAL "0")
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
if(NOT report_text)
  list(APPEND not_excused "the program wrote no report")
else()
  # Every case run to its end: no failure, no error, nothing skipped or left out.
  if(NOT report_text MATCHES "<testsuites [^>]*tests=\"([0-9]+)\"" OR CMAKE_MATCH_1 EQUAL 0)
    list(APPEND not_excused "the report lists no case")
  endif()
  if(NOT report_text MATCHES "<testsuites [^>]*failures=\"0\"" OR NOT report_text MATCHES "<testsuites [^>]*errors=\"0\""
     OR report_text MATCHES "<failure" OR report_text MATCHES "<error")
    list(APPEND not_excused "the report shows a failure")
  endif()
  if(report_text MATCHES "status=\"notrun\"" OR report_text MATCHES "<skipped"
     OR report_text MATCHES "result=\"(skipped|suppressed)\"")
    list(APPEND not_excused "the report shows a case not run")
  endif()
endif()

if(not_excused)
  list(JOIN not_excused "; " reasons)
  message(FATAL_ERROR "${program_name} failed: ${reasons}.")
endif()

set(excuse "${program_name}: excused exit status ${status}: every case passed, then Wine's loader tripped glibc's assertion at exit")
message(STATUS "${excuse}")
if(DEFINED ENV{SERVICELAUNCHER_EXCUSED_LOG} AND NOT "$ENV{SERVICELAUNCHER_EXCUSED_LOG}" STREQUAL "")
  file(APPEND "$ENV{SERVICELAUNCHER_EXCUSED_LOG}" "${excuse}\n")
endif()
