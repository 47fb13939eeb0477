// The one place that includes <windows.h>. The build defines the target
// version (Vista), WIN32_LEAN_AND_MEAN, NOMINMAX and UNICODE for every file
// alike; a file compiled without them would see other declarations.
#pragma once

#if _WIN32_WINNT != 0x0600 || !defined(WIN32_LEAN_AND_MEAN) || !defined(NOMINMAX) || !defined(UNICODE)
#error "Build with the Windows definitions that CMakeLists.txt sets"
#endif

#include <windows.h>
