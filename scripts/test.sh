#!/usr/bin/env bash
# Builds both trees and runs every test: the unit tests natively, the fuzz
# targets, then the unit tests and the end-to-end suite under Wine on a
# virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSERVICELAUNCHER_WERROR=ON >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

# The input handling under libFuzzer with ASan and UBSan, 30 s a target.
bash scripts/fuzz.sh

cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSERVICELAUNCHER_WERROR=ON >/dev/null
cmake --build build/windows -j "$jobs"
# Serially: the Wine tests share one prefix, and its first start must not race.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/windows --output-on-failure
