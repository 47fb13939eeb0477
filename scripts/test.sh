#!/usr/bin/env bash
# Builds both trees and runs every test: the unit tests natively, the
# static checks and sanitizers, the fuzz targets, then the unit tests and the end-to-end suite under Wine on a
# virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

# Formatting, clang-tidy, the unit tests under ASan and UBSan and under valgrind.
bash scripts/check.sh

# The input handling under libFuzzer with ASan and UBSan, 30 s a target.
bash scripts/fuzz.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# Serially: the Wine tests share one prefix, and its first start must not race.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows
