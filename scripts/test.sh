#!/usr/bin/env bash
# Builds every tree and runs every test, one stage a tree or check: the unit
# tests natively, the fuzz targets, each Windows tree (GCC and clang, x64 and
# x86) built and its suites (unit, image, end to end) run under Wine on a
# virtual display, x86 natively or under the emulator set-up registered where
# the kernel cannot run 32-bit code; the exes' images checked natively, the
# static checks and sanitizers, and last the release, built twice in two
# folders to the same bytes, and signed. Every stage runs even after one
# fails; the summary lists them all. The output is the tools' own: cmake,
# ninja's status line, ctest showing each GoogleTest case as it ends and the
# whole output of what fails.
#
#   SERVICELAUNCHER_X64_ONLY=1  take the x64-only path even where x86 runs
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
start=$SECONDS
set_up || exit 1

workflow() { heartbeat cmake --workflow --preset "$1"; }
# The Wine suites show windows, so they run on a virtual display.
wine_workflow() { heartbeat xvfb-run -a -s "-screen 0 1280x1024x24" cmake --workflow --preset "$1"; }
build_only() { heartbeat cmake --preset "$1" && heartbeat cmake --build --preset "$1"; }

# The exes of the trees $1-x86 and $1-x64, checked by the native image reader.
images() {
  build/native/tests/image/image_tests --gtest_brief=1 \
    --exe=x86:build/"$1"-x86/ServiceLauncher.exe --exe=x64:build/"$1"-x64/ServiceLauncher.exe
}

# The exe as a toolchain file that names only the compilers builds it (as
# MSYS2 would): static all the same, importing system DLLs only.
compilers_only() {
  local tree=build/compilers-only-x64
  heartbeat cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSERVICELAUNCHER_WERROR=ON \
    -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE=tests/toolchain/compilers-only-x86_64-w64-mingw32.cmake &&
    heartbeat cmake --build "$tree" --target ServiceLauncher &&
    build/native/tests/image/image_tests --gtest_brief=1 --gtest_filter='*ImportsSystemDllsOnly*' \
      --exe=x64:"$tree"/ServiceLauncher.exe
}

# x86's Wine suites where Wine's 32-bit loader runs, natively or emulated;
# elsewhere the tree is only built, and the summary says why.
x86_tree() {
  if wine_runs_x86; then
    stage "$1: build, Wine suites ($X86_HOW)" wine_workflow "$1"
  else
    stage "$1: build" build_only "$1"
    stage_skipped "$1: Wine suites" "$X86_UNAVAILABLE"
  fi
}

stage "native: build, unit tests" workflow native
stage "fuzz: build, each target fuzzed" workflow fuzz
stage "windows-x64: build, Wine suites" wine_workflow windows-x64
x86_tree windows-x86
stage "clang-x64: build, Wine suites" wine_workflow clang-x64
x86_tree clang-x86
stage "exe images, GCC x86 and x64 (native reader)" images windows
stage "exe images, clang x86 and x64 (native reader)" images clang
stage "x64 exe from a toolchain file naming only the compilers: static" compilers_only
stage "clang-format" check_format
stage "clang-tidy" check_tidy
stage "unit tests under ASan and UBSan" check_sanitize
stage "unit tests under valgrind" check_memory
stage "release: the same bytes from two folders" heartbeat bash tests/release/reproducible-test.sh
stage "release: signed exes verify, unsign to the build, run" heartbeat xvfb-run -a bash tests/release/signing-test.sh

stage_report test.sh
status=$?
echo "test.sh took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s; build/ holds $(du -sh build | cut -f1)."
exit "$status"
