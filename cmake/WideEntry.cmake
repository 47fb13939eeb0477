# servicelauncher_wide_entry(<target>): the program starts at wmain or
# wWinMain. MinGW's start-up code is told so; MSVC's finds it by itself.
include_guard(GLOBAL)

function(servicelauncher_wide_entry target)
  if(MINGW)
    target_link_options(${target} PRIVATE -municode)
  endif()
endfunction()
