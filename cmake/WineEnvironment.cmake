# What every Wine program of ours starts with, in ctest and in the scripts
# alike. Included, it sets WINE_ENVIRONMENT to the variables, as NAME=VALUE,
# and defines wine_fixed_layout() and set_wine_environment() below. The
# scripts run it as
#   cmake -P cmake/WineEnvironment.cmake
# which prints the layout command on its first line (an empty line where the
# machine refuses one), then one NAME=VALUE line for each variable.
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)

# Wine's own fixme:/err: lines off, so that what the tests and scripts show is
# the programs' output alone (to see why a Wine process failed, run it again
# by hand with WINEDEBUG=err+all); no dialog offering Mono or Gecko, which
# nobody would answer; and no Wayland driver: every window of ours goes to an
# X display, and where a process has none (the prefix's boot), Wine 10 would
# try Wayland instead, whose library complains on stderr that no compositor's
# runtime folder is set.
set(WINE_ENVIRONMENT WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winewayland.drv=)

# Sets ${result} to the command that starts a program with a fixed
# address-space layout (docs/decisions/0001-fixed-address-space-layout.md), or
# to nothing where the machine refuses one.
function(wine_fixed_layout result)
  execute_process(COMMAND setarch -R true RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
  if(refused STREQUAL "0")
    set(${result} setarch -R PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

# Sets WINE_ENVIRONMENT in this process's environment, which every program it
# starts inherits.
function(set_wine_environment)
  foreach(setting IN LISTS WINE_ENVIRONMENT)
    string(FIND "${setting}" "=" equals)
    string(SUBSTRING "${setting}" 0 ${equals} name)
    math(EXPR value_start "${equals} + 1")
    string(SUBSTRING "${setting}" ${value_start} -1 value)
    set(ENV{${name}} "${value}")
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  wine_fixed_layout(fixed_layout)
  list(JOIN fixed_layout " " layout_line)
  string(JOIN "\n" answer "${layout_line}" ${WINE_ENVIRONMENT})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${answer}")
endif()
