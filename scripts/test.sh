#!/usr/bin/env bash
# Builds every tree and runs every test, stage by stage: the unit tests
# natively, the static checks and sanitizers, the fuzz targets, both Windows
# builds, the checks of both exes' images, then the Windows-side suites under
# Wine on a virtual display: x64, and x86 natively or under the emulator
# scripts/setup.sh registered where the kernel cannot run 32-bit code; last,
# the release: built twice in two folders to the same bytes, and signed.
# Every stage runs even after one fails; the failures are listed at the end.
#
#   SERVICELAUNCHER_X64_ONLY=1  take the x64-only path even where x86 runs
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1
export SERVICELAUNCHER_SETUP_DONE=1
source scripts/windows-build.sh

jobs=$(nproc)
failed=()
summary=()

stage() {
  local name=$1
  shift
  echo
  echo "==== $name"
  local start=$SECONDS
  if "$@"; then
    summary+=("$(printf '  %-60s passed  %4d s' "$name" $((SECONDS - start)))")
  else
    summary+=("$(printf '  %-60s FAILED  %4d s' "$name" $((SECONDS - start)))")
    failed+=("$name")
  fi
}

native() {
  cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" && ctest --preset native -j "$jobs"
}

windows_build() {
  cmake --preset "windows-$1" >/dev/null && cmake --build --preset "windows-$1" -j "$jobs"
}

images() {
  build/native/tests/image/image_tests --gtest_brief=1 \
    --exe=x86:build/windows-x86/ServiceLauncher.exe --exe=x64:build/windows-x64/ServiceLauncher.exe
}

# Serially: the Wine tests of a tree share one prefix, whose first start must not race.
wine_suite() {
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "windows-$1"
}

stage "unit tests, native" native
stage "format, clang-tidy, ASan/UBSan, valgrind" bash scripts/check.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "Windows x86 build" windows_build x86
stage "Windows x64 build" windows_build x64
stage "exe images, x86 and x64 (native)" images
stage "Wine: unit and end-to-end tests, x64" wine_suite x64
if wine_runs_x86; then
  stage "Wine: unit and end-to-end tests, x86 ($X86_HOW)" wine_suite x86
else
  echo
  echo "==== Wine tests, x86: not run, $X86_UNAVAILABLE; the x64 suite above is the proof."
  summary+=("$(printf '  %-60s not run: %s' "Wine: unit and end-to-end tests, x86" "$X86_UNAVAILABLE")")
fi
stage "release: the same bytes from two folders" bash tests/release/reproducible-test.sh
stage "release: signed exes verify, unsign to the build, run" xvfb-run -a bash tests/release/signing-test.sh

echo
echo "==== test.sh summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: every stage passed"
