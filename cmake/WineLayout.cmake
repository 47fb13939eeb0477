# Included by the scripts that start Wine's programs (RunWineTest.cmake,
# WinePrefix.cmake): sets ${result} to the command that starts a program with
# a fixed address-space layout, or to nothing where the machine refuses one.
#
# Debian's Wine has no preloader, which on other builds reserves the
# addresses Windows programs expect before Linux lays out the process. With
# the layout randomised, the C heap of Wine's loader starts anywhere in the
# gigabyte above the loader's 0x7d000000, and that range holds the page Wine
# must map at 0x7ffe0000 (the shared user data). Now and then the heap lands
# on it: the new process ends before it has started ("failed to map the
# shared user data", exit status 1), and whoever started it sees
# CreateProcessW or StartServiceW fail with ERROR_INTERNAL_ERROR. A fixed
# layout puts the heap right after the loader, far below that page. Every
# process a program starts inherits the setting. A container may refuse it;
# Wine then runs as it would anyway.
function(wine_fixed_layout result)
  execute_process(COMMAND setarch -R true RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
  if(refused STREQUAL "0")
    set(${result} setarch -R PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()
