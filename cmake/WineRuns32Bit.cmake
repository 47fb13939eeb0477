# Whether Wine's 32-bit loader runs on this machine, natively or emulated
# (docs/decisions/0004-emulate-x86-where-the-kernel-cannot.md): decided by
# running it, since installed is not enough on a kernel without 32-bit
# support. Included, it defines wine_runs_32_bit(); run as
#   cmake -P cmake/WineRuns32Bit.cmake
# it prints "runs", or the reason the loader does not run.
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # for cmake -P
include(WineLoader)

# Sets ${reason} to why Wine's 32-bit loader does not run here; empty when it runs.
function(wine_runs_32_bit reason)
  find_wine_loader(WINE_LOADER_32_BIT x86)
  if(NOT WINE_LOADER_32_BIT)
    set(${reason} "Wine's 32-bit loader is not installed" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${WINE_LOADER_32_BIT} --version RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(status EQUAL 0)
    set(${reason} "" PARENT_SCOPE)
  else()
    # What failed: the loader's last words, or, where the kernel would not
    # start it at all, the error execute_process gives as its status.
    string(STRIP "${output}" output)
    string(REGEX REPLACE ".*: " "" output "${output}")
    if(output STREQUAL "")
      set(output "${status}")
    endif()
    set(${reason} "this machine cannot run Wine's 32-bit loader (${WINE_LOADER_32_BIT}: ${output})" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  wine_runs_32_bit(reason)
  if(NOT reason)
    set(reason runs)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
endif()
