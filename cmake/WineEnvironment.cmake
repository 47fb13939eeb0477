# What every Wine program of ours starts with, in ctest and in the scripts
# alike. Included, it sets WINE_ENVIRONMENT to the variables, as NAME=VALUE,
# and defines wine_fixed_layout() and set_wine_environment() below. The
# scripts run it as
#   cmake -P cmake/WineEnvironment.cmake
# which prints the layout command on its first line (an empty line where the
# machine refuses one), then one NAME=VALUE line for each variable.
#
# WINEDEBUG=-all keeps Wine's own messages (fixme: and err: lines on standard
# error, about what it leaves unimplemented or cannot do here: seven in one run
# of runtime_tests, none with the setting) out of what the tests and scripts
# show, which is then the programs' output alone. To see why a Wine process
# failed, run it again by hand with WINEDEBUG=err+all.
#
# WINEDLLOVERRIDES disables mscoree and mshtml, so that a Wine build that
# would offer to install Mono or Gecko does not ask in a dialog, which nobody
# would answer.
#
# The fixed address-space layout: Debian's Wine has no preloader, which on
# other builds reserves the addresses Windows programs expect before Linux
# lays out the process. With the layout randomised, the C heap of a 64-bit
# Wine process starts anywhere in the gigabyte above the loader's 0x7d000000
# (seen from 0x8e501000 to 0xabada000 in one session), and that range holds
# the page Wine must map at 0x7ffe0000 (the shared user data). Now and then
# the heap lands on it: the new process ends before it has started (exit
# status 1; "failed to map the shared user data" under WINEDEBUG=err+all), and
# whoever started it sees CreateProcessW or StartServiceW fail with
# ERROR_INTERNAL_ERROR. With the layout fixed, the heap starts right after the
# loader, at 0x7d005000, far below that page. Every process a program starts
# inherits the setting. A container may refuse it; Wine then runs as it would
# anyway.
set(WINE_ENVIRONMENT WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)

# Sets ${result} to the command that starts a program with a fixed
# address-space layout, or to nothing where the machine refuses one.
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
