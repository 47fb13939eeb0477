#!/usr/bin/env bash
# The checks beyond the Wine suites: formatting, clang-tidy over every C++
# folder, the unit tests under AddressSanitizer and UBSan, and under
# valgrind's memcheck. Every check runs even after one fails, so that one run
# shows every problem; the script exits non-zero when any failed. Installs
# nothing: a missing tool stops it, naming its package.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/output.sh
source scripts/require.sh
source scripts/format-and-tidy.sh
require cmake ninja clang-format run-clang-tidy-14 valgrind clang++ x86_64-w64-mingw32-g++-posix || exit 1

stage "clang-format" check_format
stage "clang-tidy" check_tidy
stage "unit tests under ASan and UBSan" heartbeat cmake --workflow --preset sanitize
stage "unit tests under valgrind" heartbeat bash -c \
  'cmake --preset native >/dev/null && cmake --build --preset native && ctest --preset native -R memcheck'
stage_report check.sh
