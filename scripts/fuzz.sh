#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, then fuzzes each target for a
# bounded time on a scratch copy of its seed corpus, so nothing new is written
# into the repository. Fails when any input crashes, trips a sanitizer or
# disagrees with a reference.
#
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_TARGETS  targets to run (default all, separated by blanks)
#   FUZZ_ARGS     extra libFuzzer options, e.g. "-seed=1 -jobs=2"
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

seconds=${FUZZ_SECONDS:-30}
read -r -a targets <<<"${FUZZ_TARGETS:-StrToIntFuzzer ParamPresentFuzzer ErrorTextFuzzer}"
read -r -a extra <<<"${FUZZ_ARGS:-}"
build=build/fuzz
# Crashing inputs are kept here, outside the source tree, for whoever reads the log.
findings=$build/findings

source scripts/progress.sh
show_progress "fuzz configure" cmake --preset fuzz
show_progress "fuzz build" cmake --build --preset fuzz -j "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
summary=()
for target in "${targets[@]}"; do
  binary=$build/tests/fuzz/$target
  log=$scratch/$target.log

  corpus=$scratch/$target
  cp -r "tests/fuzz/corpus/$target" "$corpus"
  seeds=$(find "$corpus" -type f | wc -l)
  start=$(date +%s%N)
  set +e
  echo "$target: fuzzing for $seconds s"
  with_heartbeat "$target" run_logged "$log" "$binary" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "${extra[@]}"
  rc=$?
  set -e
  tenths=$((($(date +%s%N) - start) / 100000000))
  elapsed=$((tenths / 10)).$((tenths % 10))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  units=$(find "$corpus" -type f | wc -l)
  if [ "$rc" -eq 0 ]; then
    line=$(printf '%-20s ok      %10s runs in %5s s (%s exec/s), corpus %d -> %d' "$target" "${runs:-?}" \
      "$elapsed" "${rate:-?}" "$seeds" "$units")
  else
    status=1
    echo "---- $target failed (exit $rc); the report and the end of its log:"
    grep -E -A 4 '^MISMATCH|runtime error|ERROR: (AddressSanitizer|libFuzzer)' "$log" | head -n 20 || true
    echo "...."
    tail -n 25 "$log"
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$artifact" ]; then
      echo "---- crashing input ($artifact):"
      od -A d -t x1 "$artifact" | head -n 20
    fi
    line=$(printf '%-20s FAILED  %10s runs in %5s s, exit %d, input %s' "$target" "${runs:-?}" "$elapsed" \
      "$rc" "${artifact:-none saved}")
  fi
  summary+=("$line")
  echo "$line"
done

echo "---- fuzzing summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
exit "$status"
