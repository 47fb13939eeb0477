# Whether Wine's 32-bit loader runs on this machine, natively or emulated
# (docs/decisions/0004-emulate-x86-where-the-kernel-cannot.md): decided by
# running it, since installed is not enough on a kernel without 32-bit
# support. Included, it defines wine_runs_32_bit() and wine_starts_fixed_base();
# run as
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

# Sets ${reason} to why a 32-bit program without relocations (NSIS's
# installers, Inno Setup's compiler) cannot start here, where the loader runs;
# empty when it can. Such a program must load at its image base, 0x400000 as
# the linkers leave it, and Wine refuses it (status c0000018) where its own
# loader sits in that 64 KB block. A kernel that runs 32-bit code maps even a
# position-independent loader far above it; qemu-user maps one there. Where
# the loader sits is where ld.so says its program headers are (AT_PHDR).
function(wine_starts_fixed_base reason)
  set(${reason} "" PARENT_SCOPE)
  find_wine_loader(WINE_LOADER_32_BIT x86)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_SHOW_AUXV=1 ${WINE_LOADER_32_BIT} --version
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # The last one told: where the loader is started through a script, ld.so
  # speaks for the script's shell first.
  string(REGEX MATCHALL "AT_PHDR: *0x[0-9a-fA-F]+" told "${output}")
  if(NOT told)
    return()
  endif()
  list(POP_BACK told last)
  string(REGEX REPLACE "AT_PHDR: *" "" address "${last}")
  math(EXPR block "${address} & ~0xffff" OUTPUT_FORMAT HEXADECIMAL)
  if(block EQUAL 0x400000)
    set(${reason} "Wine's 32-bit loader (${WINE_LOADER_32_BIT}) is itself mapped at ${block}, where such a program must load"
        PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  wine_runs_32_bit(reason)
  if(NOT reason)
    set(reason runs)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
endif()
