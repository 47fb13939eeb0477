#!/usr/bin/env bash
# Checks cmake/RunWineTest.cmake, ctest's wrapper around the Windows test
# programs, with a stand-in for the program: only a run whose report shows
# every case passed and whose last word is ld.so's exit-time assertion, with
# its status, is excused; any other failure still fails the test.
#
#   run-wine-test-check.sh <cmake> <RunWineTest.cmake>
set -uo pipefail
cmake=$1 wrapper=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

assertion="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!"
passed='<testsuites tests="2" failures="0" disabled="0" errors="0"><testsuite name="A" tests="2"><testcase name="x" status="run" result="completed"/><testcase name="y" status="run" result="completed"/></testsuite></testsuites>'
failed='<testsuites tests="2" failures="1" disabled="0" errors="0"><testsuite name="A" tests="2"><testcase name="x" status="run" result="completed"><failure message="no"/></testcase><testcase name="y" status="run" result="completed"/></testsuite></testsuites>'
skipped='<testsuites tests="2" failures="0" disabled="0" errors="0"><testsuite name="A" tests="2"><testcase name="x" status="run" result="skipped"><skipped message="later"/></testcase><testcase name="y" status="run" result="completed"/></testsuite></testsuites>'
none='<testsuites tests="0" failures="0" disabled="0" errors="0"></testsuites>'

# The program's stand-in: writes report $1 (or none for "-") where GTEST_OUTPUT
# says, prints the lines $3... on standard error and exits with $2.
cat >program.sh <<'PROGRAM'
report=$1 status=$2
shift 2
[ "$report" = - ] || printf '%s\n' "$report" >"${GTEST_OUTPUT#xml:}"
echo "[  PASSED  ] the program's own summary"
for line in "$@"; do printf '%s\n' "$line" >&2; done
exit "$status"
PROGRAM

status=0
# check EXPECTED REPORT STATUS [STDERR_LINE...]: runs the wrapper around the
# stand-in and compares: pass, excuse (passes with one excuse) or fail.
check() {
  local expected=$1 log=$work/excused.log output code excused=0
  shift
  rm -f "$log"
  output=$(SERVICELAUNCHER_EXCUSED_LOG=$log "$cmake" -DWINE_LOADER=sh -P "$wrapper" -- program.sh "$@" 2>&1)
  code=$?
  [ -f "$log" ] && excused=$(wc -l <"$log")
  case $expected in
    pass) [ "$code" -eq 0 ] && [ "$excused" -eq 0 ] ;;
    excuse) [ "$code" -eq 0 ] && [ "$excused" -eq 1 ] && grep -q "excused exit status 127" <<<"$output" ;;
    fail) [ "$code" -ne 0 ] && [ "$excused" -eq 0 ] ;;
  esac || {
    status=1
    printf 'FAILED: expected %s, got exit %d with %d excuses, for status %s and standard error:\n%s\nOutput:\n%s\n\n' \
      "$expected" "$code" "$excused" "$2" "$(printf '  %s\n' "${@:3}")" "$output"
  }
  # No report is left behind, whatever happened.
  if compgen -G 'program-*.xml' >/dev/null; then
    echo "FAILED: a report was left behind: $(ls program-*.xml)"
    status=1
    rm -f program-*.xml
  fi
}

check pass "$passed" 0
check excuse "$passed" 127 "$assertion"
check excuse "$passed" 127 "some earlier complaint" "$assertion"
check fail "$failed" 127 "$assertion"
check fail "$skipped" 127 "$assertion"
check fail "$none" 127 "$assertion"
check fail - 127 "$assertion"
check fail "$passed" 1 "$assertion"
check fail "$passed" 134 "$assertion"
check fail "$passed" 127
check fail "$passed" 127 "$assertion" "a line after it"
check fail "$passed" 127 "${assertion/87/88}"
check fail "$failed" 1

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
