#!/usr/bin/env bash
# Sets the machine up, builds every tree and runs every test, one stage a tree
# or check: the unit tests natively, each Windows tree (GCC x86 and x64, the
# shipped exes, and clang x64, the second compiler) built and its suites
# (unit, image, end to end, installers) run under Wine on a virtual display,
# x86 natively or under the emulator set-up registered where the kernel
# cannot run 32-bit code (docs/decisions/0004); the exes' images checked
# natively, the fuzz targets, the static checks and sanitizers, the release,
# built twice in two folders to the same bytes, and signed, and last the
# developer's guide's commands, run as written.
#
# The Wine suites spend most of their time waiting on the service, so each
# tree's run in a prefix of its own (docs/decisions/0003) in the background
# while the next tree builds and the checks run, as does the fuzzing, which
# takes one core for a fixed time; their output is shown whole as each ends.
# Every stage runs even after one fails; the summary lists them all, and
# names those not run.
#
#   bash scripts/test.sh          everything
#   bash scripts/test.sh quick    the product's verdict after a change, each stage's
#                                 output as it goes: the native unit tests, then the
#                                 x86 tree's suites under Wine, its installer recipes aside
#   bash scripts/test.sh checks   clang-format, clang-tidy, and the unit tests under
#                                 ASan and UBSan and under valgrind's memcheck
#   SERVICELAUNCHER_X64_ONLY=1    take the x64-only path even where x86 runs
#
# In a CI run (CI set), the x86 exe is the product and must be proven: x86
# Wine suites that cannot run fail the run, as does an installer recipe a
# tree cannot run (its configure step says why).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
start=$SECONDS
bash scripts/setup.sh || exit 1
source scripts/heartbeat.sh
source scripts/stages.sh
source scripts/build-tree.sh
source scripts/wine-arch.sh
source scripts/format-and-tidy.sh

mode=${1:-all}
case $mode in all | quick | checks) ;; *) echo "usage: bash scripts/test.sh [quick | checks]" >&2; exit 2 ;; esac

mkdir -p build
rm -rf "$stage_logs"

# wine_suites TREE [CTEST ARGUMENT...]: the Wine suites show windows on the
# display their tree's Wine session starts for them (cmake/WineSession.cmake).
wine_suites() { ctest --preset "$@"; }

# x86_unavailable REASON: the x86 suites cannot run; a failure in CI.
x86_unavailable() {
  echo "The x86 exe is the product, and a CI run must prove it: $1." >&2
  return 1
}

# x86_suites_run STAGE [INSTEAD]: succeeds where Wine's 32-bit loader runs,
# natively or emulated; elsewhere notes STAGE as failed in CI, or as not run
# (and what runs INSTEAD), and fails.
x86_suites_run() {
  wine_runs_x86 && return 0
  if [ -n "${CI:-}" ]; then
    stage "$1" x86_unavailable "$X86_UNAVAILABLE"
  else
    stage_skipped "$1" "$X86_UNAVAILABLE${2:+; $2}"
  fi
  return 1
}

# windows_tree TREE: builds it, then starts its Wine suites in the background;
# an x86 tree's only where Wine's 32-bit loader runs, natively or emulated.
windows_tree() {
  local tree=$1 how=natively
  stage "$tree: build" build_tree "$tree" || return 0
  if [[ $tree == *-x86 ]]; then
    x86_suites_run "$tree: Wine suites" || return 0
    how=$X86_HOW
  fi
  stage_background "$tree: Wine suites ($how)" wine_suites "$tree"
}

# images NAME TREE...: the exes of the trees (folders ending in -x86 or -x64),
# checked by the native image reader; judged by its report
# (cmake/RunTest.cmake), as ctest's tests are, and the report kept as
# build/reports/images-NAME.json.
images() {
  local name=$1 tree exes=()
  shift
  for tree in "$@"; do exes+=(--exe="${tree##*-}:$tree/ServiceLauncher.exe"); done
  cmake -DNAME="images-$name" -DREPORT_DIR=build/reports -P cmake/RunTest.cmake -- \
    build/native/tests/image/image_tests --gtest_brief=1 "${exes[@]}"
}

# The exe as a toolchain file that names only the compilers builds it (as
# MSYS2 would): static all the same, importing system DLLs only. The check is
# picked by name; the runner fails it when no case ran.
compilers_only() {
  local tree=build/compilers-only-x64
  heartbeat cmake --no-warn-unused-cli -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSERVICELAUNCHER_WERROR=ON \
    -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE=tests/toolchain/gcc-x86_64-w64-mingw32-compilers-only.cmake &&
    heartbeat cmake --build "$tree" --target ServiceLauncher &&
    cmake -DNAME=compilers_only_imports -DREPORT_DIR=build/reports -P cmake/RunTest.cmake -- \
      build/native/tests/image/image_tests \
      --gtest_brief=1 --gtest_filter='*ImportsSystemDllsOnly*' --exe=x64:"$tree"/ServiceLauncher.exe
}

# The unit tests under valgrind's memcheck alone, from the native tree. The
# test is picked by name, so a run that finds none (valgrind missing, the test
# renamed) fails.
memcheck() {
  cmake --preset native >/dev/null && cmake --build --preset native &&
    ctest --preset native -R memcheck --no-tests=error
}

# The checks beyond the test suites, and the unit tests under the sanitizers.
checks() {
  stage "clang-format" check_format
  stage "clang-tidy" check_tidy
  stage "unit tests under ASan and UBSan" heartbeat cmake --workflow --preset sanitize
}

# The product's verdict after a change, every stage in the foreground so that
# its output shows as it goes: the native unit tests, then the x86 tree (x64
# where x86 cannot run, outside CI) built and its suites run, but for the
# installer recipes, which only a change to them needs.
quick() {
  local tree=windows-x86 how=natively
  stage "native: build, unit tests" heartbeat native_unit_tests
  if x86_suites_run "$tree: Wine suites" "windows-x64 runs in its place"; then
    how=$X86_HOW
  else
    [ -z "${CI:-}" ] || return 0
    tree=windows-x64
  fi
  stage "$tree: build" build_tree "$tree" || return 0
  stage "$tree: Wine suites ($how), the installer recipes aside" heartbeat wine_suites "$tree" -E '^installer_'
}

# The native tree's unit tests alone, built first: ctest builds nothing.
native_unit_tests() {
  cmake --preset native >/dev/null && cmake --build --preset native &&
    ctest --preset native -R '^unit_tests$'
}

if [ "$mode" = checks ]; then
  checks
  stage "unit tests under valgrind's memcheck" heartbeat memcheck
elif [ "$mode" = quick ]; then
  quick
else
  # The x86 tree's Wine suites take longest (emulated, longer still), so they
  # start first and the rest is built and checked beside them.
  windows_tree windows-x86
  stage "native: build, unit tests (valgrind's memcheck among them)" heartbeat cmake --workflow --preset native
  # libFuzzer fuzzes each target for a fixed time on one core: beside the builds.
  stage_background "fuzz: build, each target fuzzed" cmake --workflow --preset fuzz
  windows_tree windows-x64
  windows_tree clang-x64
  stage "exe images, GCC x86 and x64 (native reader)" images gcc build/windows-x86 build/windows-x64
  stage "exe image, clang x64 (native reader)" images clang build/clang-x64
  stage "x64 exe from a toolchain file naming only the compilers: static" compilers_only
  checks
  stage "release: the same bytes from two folders" heartbeat bash tests/release/reproducible-test.sh
  stage "release: signed exes verify, unsign to the build, run" heartbeat xvfb-run -a bash tests/release/signing-test.sh
  stage_wait
  # The guide's commands use the trees the stages above built and tested, so
  # they run last, when nothing else runs in them.
  stage "the guide's commands, as written" heartbeat bash tests/guide/commands-test.sh
fi

stage_report "test.sh${1:+ $1}"
status=$?
# Which machine this was, as CI's two legs must tell apart.
if wine_runs_x86; then how="x86 ran $X86_HOW"; else how="x86 did not run: $X86_UNAVAILABLE"; fi
echo "test.sh ran on $(. /etc/os-release && echo "$PRETTY_NAME") with $(wine --version 2>/dev/null || echo "no Wine"); $how."
echo "test.sh took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s; build/ holds $(du -sh build | cut -f1)."
exit "$status"
