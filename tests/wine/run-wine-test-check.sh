#!/usr/bin/env bash
# Checks cmake/RunWineTest.cmake, ctest's wrapper around the Windows test
# programs, with a stand-in for the program: a GoogleTest program passes only
# with exit status 0 and a report that lists cases, all passed; only a run
# with such a report whose last word is ld.so's exit-time assertion, with its
# status, is excused; a program marked as no GoogleTest program passes or fails
# with its exit status; and none of the caller's GTEST_ settings reaches the
# program.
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
notrun='<testsuites tests="2" failures="0" disabled="1" errors="0"><testsuite name="A" tests="2"><testcase name="DISABLED_x" status="notrun" result="suppressed"/><testcase name="y" status="run" result="completed"/></testsuite></testsuites>'
none='<testsuites tests="0" failures="0" disabled="0" errors="0"></testsuites>'

# The program's stand-in: writes report $1 (or none for "-") where GTEST_OUTPUT
# says, prints the lines $3... on standard error and exits with $2. A GoogleTest
# setting other than the wrapper's GTEST_OUTPUT, in any case as Windows reads
# them, fails it.
cat >program.sh <<'PROGRAM'
report=$1 status=$2
shift 2
if env | grep -i '^gtest_' | grep -v '^GTEST_OUTPUT=xml:program-[^/]*\.xml$' >&2; then
  echo "the program was given the GoogleTest settings above" >&2
  exit 3
fi
[ "$report" = - ] || printf '%s\n' "$report" >"${GTEST_OUTPUT#xml:}"
echo "[  PASSED  ] the program's own summary"
for line in "$@"; do printf '%s\n' "$line" >&2; done
exit "$status"
PROGRAM

status=0
# check EXPECTED REPORT STATUS [STDERR_LINE...]: runs the wrapper around the
# stand-in and compares: pass, excuse (passes with one excuse) or fail.
# Variables set on the call reach the wrapper; $marked, when set, is the
# wrapper's option that marks the program as no GoogleTest program.
check() {
  local expected=$1 log=$work/excused.log output code excused=0 settings
  shift
  settings=$(env | grep -i '^gtest_' | tr '\n' ' ')
  rm -f "$log"
  output=$(SERVICELAUNCHER_EXCUSED_LOG=$log "$cmake" ${marked:+"$marked"} -DWINE_LOADER=sh -P "$wrapper" \
    -- program.sh "$@" 2>&1)
  code=$?
  [ -f "$log" ] && excused=$(wc -l <"$log")
  case $expected in
    pass) [ "$code" -eq 0 ] && [ "$excused" -eq 0 ] ;;
    excuse) [ "$code" -eq 0 ] && [ "$excused" -eq 1 ] && grep -q "excused exit status 127" <<<"$output" ;;
    fail) [ "$code" -ne 0 ] && [ "$excused" -eq 0 ] ;;
  esac || {
    status=1
    printf 'FAILED: expected %s, got exit %d with %d excuses, for status %s%s, settings %s and standard error:\n' \
      "$expected" "$code" "$excused" "$2" "${marked:+ ($marked)}" "${settings:-none}"
    printf '%s\nOutput:\n%s\n\n' "$(printf '  %s\n' "${@:3}")" "$output"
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
# Exit status 0 alone is not enough: the report must list cases, all passed.
check fail "$skipped" 0
check fail "$notrun" 0
check fail "$failed" 0
check fail "$none" 0
check fail - 0

# The caller's settings cannot narrow or redirect the suite; the wrapper's own
# GTEST_OUTPUT still reaches the program.
GTEST_FILTER=A.y check pass "$passed" 0
GTEST_SHARD_INDEX=0 GTEST_TOTAL_SHARDS=2 check pass "$passed" 0
gtest_filter=A.y check pass "$passed" 0
GTEST_OUTPUT=xml:elsewhere.xml check pass "$passed" 0
GTEST_FILTER=A.y check excuse "$passed" 127 "$assertion"

# A program marked as no GoogleTest program writes no report: its exit status
# alone decides, and the loader's assertion is no excuse without a report.
marked=-DEXIT_STATUS_ONLY=ON check pass - 0
marked=-DEXIT_STATUS_ONLY=ON check fail - 1
marked=-DEXIT_STATUS_ONLY=ON check fail - 127 "$assertion"
marked=-DEXIT_STATUS_ONLY=ON GTEST_FILTER=A.y check pass - 0

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
