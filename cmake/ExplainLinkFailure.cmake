# Runs a link command and, when it fails because the C++ library's own copy
# of a function that platform/win32/RuntimeReplacements.cpp replaces came back
# in, says so: the linker alone only names the duplicate symbol.
#
#   cmake -P ExplainLinkFailure.cmake -- <link command...>
#
# Set as the exe's RULE_LAUNCH_LINK in CMakeLists.txt.

cmake_minimum_required(VERSION 3.25)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(ScriptArguments)
arguments_after_separator(command)
if(NOT command)
  message(FATAL_ERROR "ExplainLinkFailure.cmake: no link command after --")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(output)
  message(NOTICE "${output}")
endif()
if(errors)
  message(NOTICE "${errors}")
endif()
if(NOT result EQUAL 0)
  if(errors MATCHES "multiple definition of [^\n]*(__throw_|__verbose_terminate_handler)")
    message(NOTICE
      "\nThis link failed because something now needs another function of the C++ library's objects whose "
      "throw helpers or terminate handler platform/win32/RuntimeReplacements.cpp replaces, which brings the "
      "library's own definitions back beside ours. Replace that function there too, or drop the call that "
      "needs it; do not remove the replacements, which keep the exe within its size budget (tests/image).\n")
  endif()
  message(FATAL_ERROR "Link failed (${result})")
endif()
