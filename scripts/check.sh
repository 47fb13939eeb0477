#!/usr/bin/env bash
# The checks beyond the tests themselves: formatting, clang-tidy over every
# C++ folder, the unit tests under AddressSanitizer and UBSan, and under
# valgrind's memcheck. Every check runs even after one fails, so that one run
# shows every problem; the script exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
set_up || exit 1

stage "clang-format" check_format
stage "clang-tidy" check_tidy
stage "unit tests under ASan and UBSan" check_sanitize
stage "unit tests under valgrind" check_memory
stage_report check.sh
