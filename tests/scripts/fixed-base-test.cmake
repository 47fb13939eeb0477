# Checks wine_starts_fixed_base() against stand-ins for Wine's 32-bit loader
# that print, as ld.so does under LD_SHOW_AUXV, where their program headers
# are: a loader in the 64 KB block at 0x400000 keeps 32-bit programs without
# relocations out, one anywhere else does not, and neither does one whose
# place is not told.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<folder> -P fixed-base-test.cmake
cmake_minimum_required(VERSION 3.25)
list(APPEND CMAKE_MODULE_PATH ${SOURCE_DIR}/cmake)
include(WineRuns32Bit)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failed FALSE)
# AT_PHDR as ld.so prints it (none: the line is missing), and the verdict.
foreach(case 0x400034:kept-out 0x40fff0:kept-out 0x410034:starts 0x3f0034:starts 0x56590034:starts
             0x7d000034:starts none:starts)
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 phdr)
  list(GET case 1 expected)
  set(loader ${WORK}/loader-${phdr})
  if(phdr STREQUAL none)
    set(auxv "")
  else()
    set(auxv "AT_PHDR:              ${phdr}")
  endif()
  # The line only where the caller asks ld.so for it, as ld.so does. The
  # shell that runs the stand-in speaks first, as a wrapper script would.
  file(WRITE ${loader} "#!/bin/sh\n[ -z \"$LD_SHOW_AUXV\" ] || echo '${auxv}'\necho 'wine-10.0'\n")
  file(CHMOD ${loader} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(WINE_LOADER_32_BIT ${loader})
  wine_starts_fixed_base(reason)
  if(reason)
    set(verdict kept-out)
  else()
    set(verdict starts)
  endif()
  if(NOT verdict STREQUAL expected)
    message(SEND_ERROR "AT_PHDR ${phdr}: expected ${expected}, got ${verdict} (${reason})")
    set(failed TRUE)
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(NOT failed)
  message(STATUS "wine_starts_fixed_base: every case as expected")
endif()
