# Sourced by the scripts that run long work (builds, Wine suites, checks):
# shows that the work is alive without flooding the terminal, and keeps the
# whole output to show when it fails.
#
#   show_progress LABEL COMMAND...
#
# runs COMMAND with its output kept in a log and shows:
# - a build's progress: ninja's [n/N] line at every tenth of the way, or when
#   5 s have passed since the last line shown;
# - ctest's own result line for each test entry (of many small ones, one every
#   5 s and a count), and, when ctest runs with -V,
#   every GoogleTest case that passes or fails in entries whose name matches
#   PROGRESS_CASES (default: the end-to-end and image suites); the cases of
#   other entries are counted and shown at most every 5 s;
# - any compiler warning, and every failing case;
# - a "still running" line after 20 s without any other.
# On failure it prints the whole log, then returns COMMAND's status.

PROGRESS_CASES=${PROGRESS_CASES:-e2e|image}

show_progress() {
  local label=$1
  shift
  local log status
  log=$(mktemp)
  "$@" 2>&1 | _progress_filter "$label" "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "---- $label failed (exit $status); its whole output:" >&2
    cat "$log" >&2
    echo "---- end of the output of $label" >&2
  fi
  rm -f "$log"
  return "$status"
}

# Reads the command's output line by line (a line cut by a read timeout is
# joined again), writes every line to the log $2 and shows what the comment
# above says.
_progress_filter() {
  local label=$1 log=$2
  local start=$SECONDS last_shown=$SECONDS last_percent=-100 pending= chunk line
  local -A entry_names=()
  local cases_passed=0 cases_shown=0 entries_passed=0
  _progress_say() {
    printf '  %s\n' "$1"
    last_shown=$SECONDS
  }
  _progress_line() {
    local line=$1 done_steps total percent number name outcome test_case
    printf '%s\n' "$line" >>"$log"
    line=${line%$'\r'}
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]]; then
      done_steps=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
      percent=$((done_steps * 100 / total))
      if ((percent >= last_percent + 10 || SECONDS - last_shown >= 5 || done_steps == total)); then
        last_percent=$percent
        _progress_say "$(printf '[%s/%s] %3d %% %s' "$done_steps" "$total" "$percent" "${BASH_REMATCH[3]:0:100}")"
      fi
    elif [[ $line =~ ^[^\ ].*:[0-9]+:([0-9]+:)?\ (fatal\ )?(warning|error):\  ]]; then
      _progress_say "$line"
    elif [[ $line =~ ^\ *Start\ +([0-9]+):\ (.*)$ ]]; then
      entry_names[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    elif [[ $line =~ ^([0-9]+:\ )?\[\ +(OK|FAILED)\ +\]\ (.*)$ ]]; then
      number=${BASH_REMATCH[1]%: } outcome=${BASH_REMATCH[2]} test_case=${BASH_REMATCH[3]}
      name=${entry_names[$number]:-}
      if [ "$outcome" = FAILED ]; then
        _progress_say "FAILED ${name:+$name: }$test_case"
      elif [ -n "$name" ] && [[ $name =~ $PROGRESS_CASES ]]; then
        _progress_say "ok  $name: $test_case"
      else
        cases_passed=$((cases_passed + 1))
        if ((SECONDS - last_shown >= 5)); then
          _progress_say "${name:-tests}: $cases_passed cases passed so far"
          cases_shown=$cases_passed
        fi
      fi
    elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+:\ ([^ ]+)\ .*\ Passed ]] &&
      ! [[ ${BASH_REMATCH[1]} =~ $PROGRESS_CASES|wine_prefix|unit_tests$ ]] && ((SECONDS - last_shown < 5)); then
      # One of many small entries (the native unit tests, one entry a case).
      entries_passed=$((entries_passed + 1))
    elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+: ]] || [[ $line =~ tests\ passed,|tests\ failed\ out\ of ]]; then
      if ((cases_passed > cases_shown)); then
        _progress_say "$cases_passed cases passed"
      fi
      if ((entries_passed > 0)); then
        _progress_say "($entries_passed more test entries passed)"
      fi
      cases_passed=0 cases_shown=0 entries_passed=0
      _progress_say "$line"
    fi
  }
  while :; do
    if IFS= read -r -t 5 chunk; then
      _progress_line "$pending$chunk"
      pending=
    elif (($? > 128)); then
      pending+=$chunk
      if ((SECONDS - last_shown >= 20)); then
        _progress_say "$label: still running ($((SECONDS - start)) s so far)"
      fi
    else
      [ -z "$pending$chunk" ] || _progress_line "$pending$chunk"
      break
    fi
  done
}

#   with_heartbeat LABEL COMMAND...
#
# runs COMMAND as it is (its output untouched) and says every 10 s that LABEL
# is still running: for work that is silent by design, such as a bounded
# fuzzing run whose output goes to its own log (run_logged below; a
# redirection of with_heartbeat itself would take the heartbeat along).
with_heartbeat() {
  local label=$1
  shift
  local start=$SECONDS ticker status
  (
    while sleep 10; do
      printf '  %s: still running (%d s so far)\n' "$label" $((SECONDS - start))
    done
  ) &
  ticker=$!
  "$@"
  status=$?
  kill "$ticker" 2>/dev/null
  wait "$ticker" 2>/dev/null
  return "$status"
}

#   run_logged LOG COMMAND...
#
# runs COMMAND with all its output in the file LOG.
run_logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1
}
