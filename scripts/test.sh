#!/usr/bin/env bash
# Builds every tree and runs every test, stage by stage: the unit tests
# natively, the static checks and sanitizers, the fuzz targets, both Windows
# builds, the checks of both exes' images, then the Windows-side suites under
# Wine on a virtual display: x64, and x86 natively or under the emulator
# scripts/setup.sh registered where the kernel cannot run 32-bit code; then
# the Windows tree built by the second compiler, clang (both architectures,
# the images checked, the x64 suites under Wine); last, the release: built
# twice in two folders to the same bytes, and signed.
# Every stage runs even after one fails; the failures are listed at the end.
# Each shows that it is alive (scripts/progress.sh): the build's progress,
# each end-to-end case as it passes, the whole output of what fails.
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
    summary+=("$(printf '  %-68s passed  %4d s' "$name" $((SECONDS - start)))")
  else
    summary+=("$(printf '  %-68s FAILED  %4d s' "$name" $((SECONDS - start)))")
    failed+=("$name")
  fi
}

# Configures and builds the tree of preset $1, showing the build's progress.
build_tree() {
  show_progress "$1 configure" cmake --preset "$1" && show_progress "$1 build" cmake --build --preset "$1" -j "$jobs"
}

native() {
  build_tree native && show_progress "native tests" ctest --preset native -j "$jobs"
}

# The exes' images of the trees $1 (windows or clang), checked natively.
images() {
  build/native/tests/image/image_tests --gtest_brief=1 \
    --exe=x86:build/"$1"-x86/ServiceLauncher.exe --exe=x64:build/"$1"-x64/ServiceLauncher.exe
}

# The exe as a toolchain file that names only the compilers builds it (as
# MSYS2 would): static all the same, importing system DLLs only.
compilers_only() {
  local tree=build/compilers-only-x64
  show_progress "compilers-only configure" cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSERVICELAUNCHER_WERROR=ON -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=tests/toolchain/compilers-only-x86_64-w64-mingw32.cmake &&
    show_progress "compilers-only build" cmake --build "$tree" -j "$jobs" --target ServiceLauncher &&
    build/native/tests/image/image_tests --gtest_brief=1 --gtest_filter='*ImportsSystemDllsOnly*' \
      --exe=x64:"$tree"/ServiceLauncher.exe
}

# Serially: the Wine tests of a tree share one prefix, whose first start must
# not race. Verbose, so that each end-to-end case shows as it passes.
wine_suite() {
  show_progress "$1 tests" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$1" -V
}

stage "unit tests, native" native
stage "format, clang-tidy, ASan/UBSan, valgrind" bash scripts/check.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "Windows x86 build" build_tree windows-x86
stage "Windows x64 build" build_tree windows-x64
stage "exe images, x86 and x64 (native)" images windows
stage "Wine: unit, image and end-to-end tests, x64" wine_suite windows-x64
stage "x64 exe from a toolchain file naming only the compilers: static" compilers_only
if wine_runs_x86; then
  stage "Wine: unit, image and end-to-end tests, x86 ($X86_HOW)" wine_suite windows-x86
else
  echo
  echo "==== Wine tests, x86: not run, $X86_UNAVAILABLE; the x64 suite above is the proof."
  summary+=("$(printf '  %-68s not run: %s' "Wine: unit and end-to-end tests, x86" "$X86_UNAVAILABLE")")
fi
stage "clang: Windows x86 build" build_tree clang-x86
stage "clang: Windows x64 build" build_tree clang-x64
stage "clang: exe images, x86 and x64 (native)" images clang
stage "clang: Wine: unit, image and end-to-end tests, x64" wine_suite clang-x64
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
