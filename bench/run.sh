#!/usr/bin/env bash
# Restart speed and footprint of ServiceLauncher.exe -a against the batch file
# a user would write instead (net stop, then sc start with the port, then a
# poll until running) and against the floor (a do-nothing exe), all started
# the same way in a Wine prefix of its own, against the stand-in
# service set to stop at once. Prints medians of RUNS runs (default 7), the
# ratios and the targets.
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
choose_windows_arch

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

build_tree "windows-$WINDOWS_ARCH" ServiceLauncher noop noop_bare standin_service standin_ctl
# Both exes are built for their sizes; the chosen one is timed.
other=$([ "$WINDOWS_ARCH" = x86 ] && echo x64 || echo x86)
build_tree "windows-$other" ServiceLauncher
build=$WINDOWS_BUILD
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

rm -f "$work"/{launcher,batch,floor,pump,bare,waits}.txt
for run in $(seq "$runs"); do
  from=$(standin_log_next)
  measure "$work/launcher.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/ServiceLauncher.exe" -a
  check_restarted launcher "$from"
  # The wait the sequence must make by design: from the stop request to the start.
  tail -n +"$from" "$standin_log" | tr -d '\r' |
    awk -F'\t' '$2 == "control" && !c { c = $1 } $2 == "start" && !s { s = $1 } END { print s - c }' >>"$work/waits.txt"
  from=$(standin_log_next)
  measure "$work/batch.txt" "${fixed_layout[@]}" "$WINELOADER" cmd /c "$batch"
  check_restarted batch "$from"
  measure "$work/floor.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop.exe"
  measure "$work/pump.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop.exe" pump
  measure "$work/bare.txt" "${fixed_layout[@]}" "$WINELOADER" "$build/bench/noop_bare.exe"
  # One line a run, between the timed commands: the run shows it is alive.
  echo "  run $run of $runs: launcher $(tail -n 1 "$work/launcher.txt" | cut -d' ' -f1) ms," \
    "batch $(tail -n 1 "$work/batch.txt" | cut -d' ' -f1) ms, noop $(tail -n 1 "$work/floor.txt" | cut -d' ' -f1) ms"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
launcher=$(cut -d' ' -f1 "$work/launcher.txt" | median)
batchms=$(cut -d' ' -f1 "$work/batch.txt" | median)
floor=$(cut -d' ' -f1 "$work/floor.txt" | median)
wait=$(median <"$work/waits.txt")
own=$((launcher - floor - wait))
rss_launcher=$(cut -d' ' -f2 "$work/launcher.txt" | median)
rss_floor=$(cut -d' ' -f2 "$work/floor.txt" | median)
rss_pump=$(cut -d' ' -f2 "$work/pump.txt" | median)
rss_bare=$(cut -d' ' -f2 "$work/bare.txt" | median)
size_x86=$(stat -c %s build/windows-x86/ServiceLauncher.exe)
size_x64=$(stat -c %s build/windows-x64/ServiceLauncher.exe)

verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
if [ "$WINDOWS_ARCH" = x86 ]; then
  echo "Timed: the x86 exe, the product as shipped."
elif [ -n "$emulated" ]; then
  echo "Timed: the x64 exe, since only natively executed code is timed. $emulated"
else
  echo "Timed: the x64 exe ($X86_UNAVAILABLE)."
fi
echo "Medians of $runs runs (ms), each started with wine in one prefix:"
printf '  %-34s %6d\n' "ServiceLauncher.exe -a" "$launcher" "restart.bat (net stop, sc start, poll)" "$batchms" \
  "floor: noop.exe" "$floor" "wait by design (stop -> start)" "$wait"
awk -v l="$launcher" -v b="$batchms" -v f="$floor" 'BEGIN { printf "  ratio launcher/batch %.2f, launcher/floor %.2f\n", l / b, l / f }'
printf '  launcher own time (total - floor - wait) %d ms\n' "$own"
printf '  exe size: x86 %d bytes (%d KiB), x64 %d bytes (%d KiB)\n' "$size_x86" $((size_x86 / 1024)) \
  "$size_x64" $((size_x64 / 1024))
printf '  peak memory: launcher %d KiB, noop.exe %d KiB, difference %d KiB\n' "$rss_launcher" "$rss_floor" \
  $((rss_launcher - rss_floor))
printf '  peak memory of noop.exe that services its message queue once: %d KiB (launcher - that: %d KiB)\n' \
  "$rss_pump" $((rss_launcher - rss_pump))
printf '  peak memory of noop_bare.exe (no user32 at all): %d KiB\n' "$rss_bare"
echo "Targets:"
echo "  launcher/batch < 1.0: $(verdict "$(awk -v l="$launcher" -v b="$batchms" 'BEGIN { print (l < b) }')")"
echo "  own time < 50 ms: $(verdict $((own < 50)))"
# The size budgets are the image checks' own.
budget() { awk -v arch="$1" '$1 == arch { print $2 }' tests/image/exe-size-budget.txt; }
echo "  x86 exe <= $(budget x86) bytes (tests/image/exe-size-budget.txt): $(verdict $((size_x86 <= $(budget x86))))"
echo "  x64 exe <= $(budget x64) bytes (tests/image/exe-size-budget.txt): $(verdict $((size_x64 <= $(budget x64))))"
echo "  peak memory within 2 MB of noop.exe: $(verdict $((rss_launcher - rss_floor < 2048)))"
