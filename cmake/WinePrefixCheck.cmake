# After a build tree's tests, for ctest's wine_prefix fixture cleanup:
#
#   cmake -DWINEPREFIX=<tree's prefix> -P WinePrefixCheck.cmake
#
# ends the tests' Wine session (failing if it had not lasted through them:
# WineSession.cmake) and fails if anything was written through the prefix's
# hard links (WinePrefix.cmake says why it has them).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WineSession.cmake)

if(NOT WINEPREFIX)
  message(FATAL_ERROR "usage: cmake -DWINEPREFIX=<dir> -P WinePrefixCheck.cmake")
endif()

# Ended first, so that nothing writes to the prefix while it is checked.
end_wine_session(${WINEPREFIX})
# A file still linked to the booted prefix and changed since it was booted
# was written through the link, into every prefix that shares it.
execute_process(COMMAND find ${WINEPREFIX} -type f -links +1 -newer ${WINEPREFIX}/${wine_prefix_stamp}
                OUTPUT_VARIABLE written_through COMMAND_ERROR_IS_FATAL ANY)
if(written_through)
  message(FATAL_ERROR "Written through the prefix's hard links, so into every tree's prefix:\n${written_through}")
endif()
