#!/usr/bin/env bash
# Restart speed and footprint of ServiceLauncher.exe -a against the floor the
# behaviour allows and against the batch file a user would write instead (net
# stop, then sc start with the port, then a poll until running), all started
# the same way in a Wine prefix of its own, against the stand-in service set
# to stop at once, interleaved round by round. The floor is bench/Floor.cpp:
# a process with advapi32 making the restart's 20 service-manager calls with
# its one wait of two 100 ms steps, so it holds the service's own start too.
# Prints medians of RUNS runs (default 7), the ratios, the Delay steps
# counted in each run, and the targets; exits 1 when a target is missed.
#
#   [RUNS=N] [BENCH_ARCH=x86|x64] [BASELINE=<another checkout>] bench/run.sh
#
# BASELINE times that checkout's launcher in the same rounds, beside this
# one's (its tree is built as this one's is): before and after from one run.
# Only natively executed code is timed: where the x86 exe runs emulated, it is
# run once to check that it restarts the service, and the x64 exe is timed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}

source scripts/build-tree.sh
source scripts/require.sh
source scripts/standin.sh
source scripts/wine-arch.sh
source scripts/wine-prefix.sh
require cmake ninja i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix wineserver || exit 1
if [ "${BENCH_ARCH-}" = x64 ]; then
  use_windows_arch x64
  echo "Running the x64 exe, as BENCH_ARCH asks."
else
  choose_windows_arch
fi
baseline=
if [ -n "${BASELINE-}" ]; then
  baseline=$(cd "$BASELINE" && pwd)
fi

# check_restarted WHAT FROM: the service must have been restarted with the
# port since line FROM of its log, or the run does not count.
check_restarted() {
  standin_restarted "$2" || { echo "That was after $1: the run does not count." >&2; exit 1; }
}

# Only natively executed code is timed: an emulated x86 exe is checked once,
# and the x64 exe is timed in its place.
emulated=
if [ "$WINDOWS_ARCH" = x86 ] && [ "$X86_HOW" != natively ]; then
  build_tree "windows-$WINDOWS_ARCH" ServiceLauncher standin_service standin_ctl
  use_wine_work bench
  start_wine_session
  start_standin "$WORK/service.log"
  wine "$WINDOWS_BUILD/ServiceLauncher.exe" -a
  check_restarted "the x86 exe's -a" 1
  remove_standin
  end_wine_session
  emulated="The x86 exe runs $X86_HOW here: checked once (its -a restarted the stand-in on $standin_port), not timed."
  echo "$emulated"
  use_windows_arch x64
fi

build_tree "windows-$WINDOWS_ARCH" ServiceLauncher noop noop_bare noop_advapi32 floor standin_service standin_ctl
# Both exes are built for their sizes; the chosen one is timed.
other=$([ "$WINDOWS_ARCH" = x86 ] && echo x64 || echo x86)
build_tree "windows-$other" ServiceLauncher
build=$WINDOWS_BUILD
if [ -n "$baseline" ]; then
  (cd "$baseline" && build_tree "windows-$WINDOWS_ARCH" ServiceLauncher)
  cp "$baseline/build/windows-$WINDOWS_ARCH/ServiceLauncher.exe" "$build/bench/baseline.exe"
fi
use_wine_work bench
work=$WORK
start_wine_session
trap 'remove_standin; end_wine_session' EXIT

start_standin "$work/service.log"

cat >"$work/restart.bat" <<BAT
@echo off
net stop $standin_service >nul
sc start $standin_service $standin_port >nul
set polls=0
:wait
sc query $standin_service | findstr RUNNING >nul
if not errorlevel 1 goto done
set /a polls=polls+1
if %polls% lss 100 goto wait
:done
BAT
sed -i 's/$/\r/' "$work/restart.bat"
batch=$(winepath -w "$work/restart.bat")

# Runs a command; appends "<ms> <peak KiB>" to file $1. The Wine programs are
# started as wine() starts them: after the fixed layout, with the loader.
measure() {
  local out=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(cat "$work/rss")" >>"$out"
}

# restart WHAT COMMAND...: measures a restart into WHAT.txt, checks it, and
# appends to WHAT.gaps the milliseconds from the stop control to the making
# of the service's new process, as the stand-in logged them: the waits and
# the calls between, without the service process's own start, which varies
# by tens of milliseconds from run to run.
restart() {
  local what=$1 from
  shift
  from=$(standin_log_next)
  measure "$work/$what.txt" "$@"
  check_restarted "$what" "$from"
  tail -n +"$from" "$standin_log" | tr -d '\r' |
    awk -F'\t' '$2 == "control" && !c { c = $1 } $2 == "process" && !s { s = $1 } END { print s - c }' >>"$work/$what.gaps"
}

servicename=$standin_service
rm -f "$work"/*.txt "$work"/*.gaps
for run in $(seq "$runs"); do
  restart launcher "${fixed_layout[@]}" "$WINELOADER" "$build/ServiceLauncher.exe" -a
  restart floor "${fixed_layout[@]}" "$WINELOADER" "$build/bench/floor.exe" "$servicename" "$standin_port"
  if [ -n "$baseline" ]; then
    restart baseline "${fixed_layout[@]}" "$WINELOADER" "$build/bench/baseline.exe" -a
  fi
  restart batch "${fixed_layout[@]}" "$WINELOADER" cmd /c "$batch"
  measure "$work/noop.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop.exe"
  measure "$work/pump.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop.exe" pump
  measure "$work/bare.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop_bare.exe"
  measure "$work/advapi32.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop_advapi32.exe"
  # One line a run, between the timed commands: the run shows it is alive.
  echo "  run $run of $runs: launcher $(tail -n 1 "$work/launcher.txt" | cut -d' ' -f1) ms," \
    "floor $(tail -n 1 "$work/floor.txt" | cut -d' ' -f1) ms, batch $(tail -n 1 "$work/batch.txt" | cut -d' ' -f1) ms"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { cut -d' ' -f1 "$work/$1.txt" | median; }
kib() { cut -d' ' -f2 "$work/$1.txt" | median; }
# steps WHAT: the Delay steps of each of WHAT's runs, one a line. The floor
# takes two; a run's gap from the stop control to the service's new process
# beyond the floor's median gap is its extra steps, to the nearest 100 ms.
# A sound 200 ms wait always takes two steps, so an even excess is a second
# poll (the service had not reported stopped at the first), counted apart.
floor_gap=$(median <"$work/floor.gaps")
steps() { awk -v f="$floor_gap" '{ d = $1 - f; print 2 + int((d + (d < 0 ? -50 : 50)) / 100) }' "$work/$1.gaps"; }
extra() { steps "$1" | awk '$1 > 2 && $1 % 2 { n++ } END { print n + 0 }'; }
repolled() { steps "$1" | awk '$1 > 2 && !($1 % 2) { n++ } END { print n + 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

launcher=$(ms launcher)
floor=$(ms floor)
batchms=$(ms batch)
advapi32=$(ms advapi32)
rss_launcher=$(kib launcher)
rss_floor=$(kib floor)
rss_noop=$(kib noop)
rss_pump=$(kib pump)
rss_bare=$(kib bare)
size_x86=$(stat -c %s build/windows-x86/ServiceLauncher.exe)
size_x64=$(stat -c %s build/windows-x64/ServiceLauncher.exe)

if [ "$WINDOWS_ARCH" = x86 ]; then
  echo "Timed: the x86 exe, the product as shipped."
elif [ -n "$emulated" ]; then
  echo "Timed: the x64 exe, since only natively executed code is timed. $emulated"
else
  echo "Timed: the x64 exe (${X86_UNAVAILABLE:-as asked})."
fi
echo "Medians of $runs runs (ms; peak memory in KiB), each started with wine in one prefix:"
printf '  %-44s %8s %8s\n' "" ms KiB
row() { printf '  %-44s %8d %8d\n' "$1" "$(ms "$2")" "$(kib "$2")"; }
row "ServiceLauncher.exe -a" launcher
if [ -n "$baseline" ]; then
  row "baseline ServiceLauncher.exe -a" baseline
fi
row "floor: floor.exe (calls, waits, service start)" floor
row "restart.bat (net stop, sc start, poll)" batch
row "noop_advapi32.exe (bare process with advapi32)" advapi32
row "noop_bare.exe (bare process)" bare
row "noop.exe (do-nothing GUI exe with user32)" noop
row "noop.exe pump (and its message queue once)" pump
echo "The floor, taken apart (ms):"
printf '  %-44s %8d\n' "bare process with advapi32" "$advapi32" "the mandated waits (one poll)" 200 \
  "service start and calls (floor - both)" $((floor - advapi32 - 200)) \
  "of which from the stop control to the process" $((floor_gap - 200))
printf '  %-44s %8s %8s\n' "" launcher baseline
compare() {
  printf '  %-44s %8s %8s\n' "$1" "$2" "${3:--}"
}
b_launcher='' b_floor='' b_batch='' b_steps='' b_extra='' b_polls='' b_rss='' b_rss_noop=''
if [ -n "$baseline" ]; then
  b=$(ms baseline)
  b_launcher=$b
  b_floor=$(ratio "$b" "$floor")
  b_batch=$(ratio "$b" "$batchms")
  b_steps=$(steps baseline | median)
  b_extra="$(extra baseline)/$runs"
  b_polls="$(repolled baseline)/$runs"
  b_rss=$(($(kib baseline) - rss_bare))
  b_rss_noop=$(($(kib baseline) - rss_noop))
fi
compare "restart (ms)" "$launcher" "$b_launcher"
compare "launcher/floor" "$(ratio "$launcher" "$floor")" "$b_floor"
compare "launcher/batch" "$(ratio "$launcher" "$batchms")" "$b_batch"
compare "Delay steps a restart (median)" "$(steps launcher | median)" "$b_steps"
compare "runs with an extra Delay step" "$(extra launcher)/$runs" "$b_extra"
compare "runs with a second poll (not a Delay step)" "$(repolled launcher)/$runs" "$b_polls"
compare "peak memory over noop_bare (KiB)" $((rss_launcher - rss_bare)) "$b_rss"
compare "peak memory over noop.exe (KiB)" $((rss_launcher - rss_noop)) "$b_rss_noop"
printf '  peak memory of floor.exe %d KiB; launcher - noop.exe pump %d KiB\n' "$rss_floor" $((rss_launcher - rss_pump))
printf '  exe size: x86 %d bytes (%d KiB), x64 %d bytes (%d KiB)\n' "$size_x86" $((size_x86 / 1024)) \
  "$size_x64" $((size_x64 / 1024))

missed=0
# target TEXT MET: prints the verdict; a missed target fails the run.
target() {
  if [ "$2" = 1 ]; then
    echo "  $1: met"
  else
    echo "  $1: MISSED"
    missed=$((missed + 1))
  fi
}
echo "Targets (this checkout's launcher):"
target "launcher/floor <= 1.03" "$(awk -v l="$launcher" -v f="$floor" 'BEGIN { print (l <= 1.03 * f) }')"
target "launcher/batch <= 0.75" "$(awk -v l="$launcher" -v b="$batchms" 'BEGIN { print (l <= 0.75 * b) }')"
target "no extra Delay step in $runs runs" "$(($(extra launcher) == 0))"
target "peak memory <= 2 MiB over noop_bare" "$((rss_launcher - rss_bare <= 2048))"
# The size budgets are the image checks' own.
budget() { awk -v arch="$1" '$1 == arch { print $2 }' tests/image/exe-size-budget.txt; }
target "x86 exe <= $(budget x86) bytes (tests/image/exe-size-budget.txt)" "$((size_x86 <= $(budget x86)))"
target "x64 exe <= $(budget x64) bytes (tests/image/exe-size-budget.txt)" "$((size_x64 <= $(budget x64)))"
if [ "$missed" -gt 0 ]; then
  echo "FAILED: $missed target(s) missed."
  exit 1
fi
echo "All targets met."
