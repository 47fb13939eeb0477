# shellcheck shell=bash
# The stages of scripts/test.sh: each runs under a heading, even after an
# earlier one failed, and a summary of their outcomes and times comes at the
# end. A stage may run in the background; its output is then held and shown
# whole when it ends, so that no two stages' lines mix.

[ -z "${_stages_sh-}" ] || return 0
_stages_sh=1

stage_summary=()
stage_failures=()
stages_not_run=()
# The build trees' folder; a tree configured since this run began lists there
# the tests its configure left out (suites-left-out.txt, cmake/AddTest.cmake).
stage_trees=${STAGE_TREES:-build}
_stages_began=$(date +%s)

_stage_record() {
  local name=$1 status=$2 seconds=$3
  if [ "$status" -eq 0 ]; then
    stage_summary+=("$(printf '  %-64s passed  %4d s' "$name" "$seconds")")
  else
    stage_summary+=("$(printf '  %-64s FAILED  %4d s' "$name" "$seconds")")
    stage_failures+=("$name")
  fi
}

# stage NAME COMMAND...: runs COMMAND under a heading, even after an earlier
# stage failed, and notes its outcome and time for stage_report. Returns
# COMMAND's status.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  printf '\n==== %s\n' "$name"
  "$@" || status=$?
  _stage_record "$name" "$status" $((SECONDS - start))
  return "$status"
}

# stage_skipped NAME REASON: a stage that cannot run here, listed as such.
stage_skipped() {
  printf '\n==== %s: not run, %s\n' "$1" "$2"
  stage_summary+=("$(printf '  %-64s not run: %s' "$1" "$2")")
  stages_not_run+=("$1")
}

background_stages=()
background_pids=()
background_starts=()
# Where background stages keep their output until it is shown.
stage_logs=${STAGE_LOGS:-build/stage-logs}

# stage_background NAME COMMAND...: starts COMMAND as a stage in the
# background, its output held in a log; stage_wait shows it.
stage_background() {
  local name=$1 index=${#background_stages[@]}
  shift
  mkdir -p "$stage_logs"
  local log=$stage_logs/$index.log
  rm -f "$log.end"
  printf '\n==== %s: started; its output follows when it ends\n' "$name"
  (
    start=$SECONDS status=0
    "$@" >"$log" 2>&1 </dev/null || status=$?
    echo "$status $((SECONDS - start))" >"$log.end"
  ) &
  background_pids+=($!)
  background_starts+=("$SECONDS")
  background_stages+=("$name")
}

# stage_wait: waits for each background stage in the order they started, shows
# its output under its heading and notes its outcome and time. A stage whose
# shell ended without noting its outcome (killed, whatever killed it) failed.
stage_wait() {
  local index name status seconds waited end pid code
  for index in "${!background_stages[@]}"; do
    name=${background_stages[$index]} pid=${background_pids[$index]} end=$stage_logs/$index.log.end
    waited=0
    while [ ! -f "$end" ] && kill -0 "$pid" 2>/dev/null; do
      sleep 1
      waited=$((waited + 1))
      ((waited % 30)) || printf '  ... waiting for "%s" (%d s)\n' "$name" "$waited"
    done
    printf '\n==== %s (ran in the background)\n' "$name"
    [ ! -f "$stage_logs/$index.log" ] || cat "$stage_logs/$index.log"
    if [ -f "$end" ]; then
      read -r status seconds <"$end"
    else
      wait "$pid"
      code=$?
      printf '%s: its shell ended (status %d) before it noted how the stage ended: killed?\n' "$name" "$code"
      status=$((code == 0 ? 1 : code)) seconds=$((SECONDS - background_starts[index]))
    fi
    _stage_record "$name" "$status" "$seconds"
  done
  wait
  background_stages=() background_pids=() background_starts=()
}

# stage_report SCRIPT: the summary; fails when any stage failed. Where a
# stage was not run, its last line names it instead of saying that every
# stage passed.
stage_report() {
  local file line left_out=()
  printf '\n==== %s summary\n' "$1"
  printf '%s\n' "${stage_summary[@]}"
  while IFS= read -r file; do
    while IFS= read -r line; do
      [ -z "$line" ] || left_out+=("$(basename "$(dirname "$file")")" "$line")
    done <"$file"
  done < <(find "$stage_trees" -mindepth 2 -maxdepth 2 -name suites-left-out.txt -newermt "@$_stages_began" 2>/dev/null | sort)
  [ ${#left_out[@]} -eq 0 ] || printf '  left out by configure (%s): %s\n' "${left_out[@]}"
  echo "GoogleTest reports: $stage_trees/<tree>/reports/ and $stage_trees/reports/; ctest's logs:" \
    "$stage_trees/<tree>/Testing/Temporary/; the background stages' output: $stage_logs/."
  if [ ${#stage_failures[@]} -ne 0 ]; then
    printf '%s: failed:\n' "$1" >&2
    printf '  %s\n' "${stage_failures[@]}" >&2
    return 1
  fi
  if [ ${#stages_not_run[@]} -ne 0 ]; then
    printf '%s: every stage run passed; not run: %s\n' "$1" "$(printf '%s; ' "${stages_not_run[@]}" | sed 's/; $//')"
    return 0
  fi
  if [ ${#left_out[@]} -ne 0 ]; then
    echo "$1: every stage passed, without the tests configure left out (above)"
    return 0
  fi
  echo "$1: every stage passed"
}
