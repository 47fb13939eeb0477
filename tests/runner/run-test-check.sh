#!/usr/bin/env bash
# Checks cmake/RunTest.cmake, through which ctest and the scripts run every
# test program, with a stand-in for the program, both under a stand-in for
# Wine's loader and run directly: a GoogleTest program passes only with exit
# status 0 and a fresh report that lists cases, agrees with itself and shows
# all passed; only under Wine, a run with such a report whose last word is
# ld.so's exit-time assertion, with its status, is excused; a program marked
# as no GoogleTest program passes or fails with its exit status; and none of
# the caller's GTEST_ or TESTBRIDGE_ settings reaches the program.
#
#   run-test-check.sh <cmake> <RunTest.cmake>
set -uo pipefail
cmake=$1 runner=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

assertion="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!"
# Reports as GoogleTest writes them: a suite of two cases, x and y.
report() { # TOTALS CASES: <testsuites TOTALS> around suite A holding CASES
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites %s name="AllTests">\n  <testsuite name="A" %s>\n%s\n  </testsuite>\n</testsuites>\n' \
    "$1" "$(suite_totals "$2")" "$2"
}
# The suite's own totals, as its cases show them (what they printed aside).
suite_totals() {
  local cases
  cases=$(sed 's/<!\[CDATA\[[^]]*\]\]>//g' <<<"$1")
  printf 'tests="%d" failures="%d" disabled="%d" skipped="%d" errors="%d"' "$(grep -c '<testcase ' <<<"$cases")" \
    "$(grep -c '<failure' <<<"$cases")" "$(grep -c 'notrun' <<<"$cases")" "$(grep -c '<skipped' <<<"$cases")" \
    "$(grep -c '<error' <<<"$cases")"
}
x='    <testcase name="x" status="run" result="completed" classname="A" />'
y='    <testcase name="y" status="run" result="completed" classname="A" />'
x_failed='    <testcase name="x" status="run" result="completed" classname="A">
      <failure message="no" type=""><![CDATA[no]]></failure>
    </testcase>'
x_error='    <testcase name="x" status="run" result="completed" classname="A"><error message="thrown"/></testcase>'
x_skipped='    <testcase name="x" status="run" result="skipped" classname="A">
      <skipped message="later"><![CDATA[later]]></skipped>
    </testcase>'
x_disabled='    <testcase name="DISABLED_x" status="notrun" result="suppressed" classname="A" />'
# A case's printed text holds markup, which is text and not a case.
x_printing='    <testcase name="x" status="run" result="completed" classname="A"><system-out><![CDATA[<testcase name="z" /> <failure message="text"/>]]></system-out></testcase>'

passed=$(report 'tests="2" failures="0" disabled="0" errors="0"' "$x
$y")
failed=$(report 'tests="2" failures="1" disabled="0" errors="0"' "$x_failed
$y")
in_error=$(report 'tests="2" failures="0" disabled="0" errors="1"' "$x_error
$y")
skipped=$(report 'tests="2" failures="0" disabled="0" errors="0"' "$x_skipped
$y")
notrun=$(report 'tests="2" failures="0" disabled="1" errors="0"' "$x_disabled
$y")
none='<testsuites tests="0" failures="0" disabled="0" errors="0" name="AllTests"></testsuites>'
printing=$(report 'tests="2" failures="0" disabled="0" errors="0"' "$x_printing
$y")
# Reports whose totals and cases disagree: each would pass on its totals, or
# on its cases, alone.
no_cases='<testsuites tests="3" failures="0" disabled="0" errors="0" name="AllTests"></testsuites>'
one_case_short=$(report 'tests="3" failures="0" disabled="0" errors="0"' "$x
$y")
failures_unlisted=$(report 'tests="2" failures="2" disabled="0" errors="0"' "$x
$y")
failure_untold=$(report 'tests="2" failures="0" disabled="0" errors="0"' "$x_failed
$y")
printed_case=$(report 'tests="3" failures="0" disabled="0" errors="0"' "$x_printing
$y")
suite_short=${passed/<testsuite name=\"A\" tests=\"2\"/<testsuite name=\"A\" tests=\"3\"}
no_totals=$(report 'disabled="0"' "$x
$y")
two_reports="$passed
$passed"

# The program's stand-in: writes report $1 (or none for "-") where GTEST_OUTPUT
# says, prints the lines $3... on standard error and exits with $2. It keeps
# the report's name in given-output. A GoogleTest setting other than the
# runner's GTEST_OUTPUT, in any case as Windows reads them, fails it.
cat >program.sh <<'PROGRAM'
#!/bin/sh
report=$1 status=$2
shift 2
if env | grep -Ei '^(gtest|testbridge)_' | grep -v '^GTEST_OUTPUT=xml:program-[^/]*\.xml$' >&2; then
  echo "the program was given the GoogleTest settings above" >&2
  exit 3
fi
printf '%s\n' "${GTEST_OUTPUT#xml:}" >given-output
[ "$report" = - ] || printf '%s\n' "$report" >"${GTEST_OUTPUT#xml:}"
echo "[  PASSED  ] the program's own summary"
for line in "$@"; do printf '%s\n' "$line" >&2; done
exit "$status"
PROGRAM
chmod +x program.sh

status=0
# check EXPECTED REPORT STATUS [STDERR_LINE...]: runs the runner around the
# stand-in and compares: pass, excuse (passes with one excuse) or fail.
# Variables set on the call reach the runner; $marked, when set, is the
# runner's option that marks the program as no GoogleTest program; $mode is
# wine (under a stand-in loader) or direct, where no run is excused; $via,
# when set, is a tool that runs the program (as valgrind does), the run then
# named for the program; $stale, when set, plants a passing report first at
# the name of the last run's.
check() {
  local expected=$1 log=$work/excused.log output code excused=0 settings planted=
  shift
  [ "$mode" = direct ] && [ "$expected" = excuse ] && expected=fail
  settings=$(env | grep -Ei '^(gtest|testbridge)_' | tr '\n' ' ')
  rm -f "$log"
  if [ -n "${stale:-}" ]; then
    planted=$(cat given-output)
    printf '%s\n' "$passed" >"$planted"
  fi
  if [ "$mode" = wine ]; then
    output=$(SERVICELAUNCHER_EXCUSED_LOG=$log "$cmake" ${marked:+"$marked"} -DWINE_LOADER=sh -P "$runner" \
      -- program.sh "$@" 2>&1)
  else
    output=$(SERVICELAUNCHER_EXCUSED_LOG=$log "$cmake" ${marked:+"$marked"} ${via:+-DNAME=program} -P "$runner" \
      -- ${via:+"$via"} ./program.sh "$@" 2>&1)
  fi
  code=$?
  [ -n "$planted" ] && rm -f "$planted"
  [ -f "$log" ] && excused=$(wc -l <"$log")
  case $expected in
    pass) [ "$code" -eq 0 ] && [ "$excused" -eq 0 ] ;;
    excuse) [ "$code" -eq 0 ] && [ "$excused" -eq 1 ] && grep -q "excused exit status 127" <<<"$output" ;;
    fail) [ "$code" -ne 0 ] && [ "$excused" -eq 0 ] ;;
  esac || {
    status=1
    printf 'FAILED (%s): expected %s, got exit %d with %d excuses, for status %s%s%s, settings %s, report:\n%s\nstandard error:\n' \
      "$mode" "$expected" "$code" "$excused" "$2" "${marked:+ ($marked)}" "${planted:+ (a stale report planted)}" \
      "${settings:-none}" "$1"
    printf '%s\nOutput:\n%s\n\n' "$(printf '  %s\n' "${@:3}")" "$output"
  }
  # No report is left behind, whatever happened.
  if compgen -G 'program-*.xml' >/dev/null; then
    echo "FAILED ($mode): a report was left behind: $(ls program-*.xml)"
    status=1
    rm -f program-*.xml
  fi
}

for mode in wine direct; do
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
  check fail "$failed" 0
  check fail "$in_error" 0
  check fail "$skipped" 0
  check fail "$notrun" 0
  check fail "$none" 0
  check fail - 0
  # Nor is a report that contradicts itself, or one the run did not write:
  # an earlier run's report, planted where that run's was, cannot speak for
  # this one.
  check pass "$printing" 0
  check excuse "$printing" 127 "$assertion"
  for contradiction in "$no_cases" "$one_case_short" "$failures_unlisted" "$failure_untold" "$printed_case" \
    "$suite_short" "$no_totals" "$two_reports"; do
    check fail "$contradiction" 0
    check fail "$contradiction" 127 "$assertion"
  done
  check pass "$passed" 0
  stale=1 check fail - 0
  stale=1 check fail - 127 "$assertion"
  # The report is the runner's to name; the stand-in merely prints the
  # argument.
  check fail "$passed" 0 --gtest_output=xml:elsewhere.xml

  # The caller's settings cannot narrow or redirect the suite; the runner's
  # own GTEST_OUTPUT still reaches the program.
  GTEST_FILTER=A.y check pass "$passed" 0
  GTEST_SHARD_INDEX=0 GTEST_TOTAL_SHARDS=2 check pass "$passed" 0
  gtest_filter=A.y check pass "$passed" 0
  TESTBRIDGE_TEST_ONLY=A.y check pass "$passed" 0
  testbridge_test_only=A.y check pass "$passed" 0
  GTEST_OUTPUT=xml:elsewhere.xml check pass "$passed" 0
  GTEST_FILTER=A.y TESTBRIDGE_TEST_ONLY=A.y check excuse "$passed" 127 "$assertion"

  # A program marked as no GoogleTest program writes no report: its exit
  # status alone decides, and the loader's assertion is no excuse without a
  # report.
  marked=-DEXIT_STATUS_ONLY=ON check pass - 0
  marked=-DEXIT_STATUS_ONLY=ON check fail - 1
  marked=-DEXIT_STATUS_ONLY=ON check fail - 127 "$assertion"
  marked=-DEXIT_STATUS_ONLY=ON GTEST_FILTER=A.y TESTBRIDGE_TEST_ONLY=A.y check pass - 0
done

# A tool that runs the program is judged by the program's report.
mode=direct
via=env check pass "$passed" 0
via=env check fail "$skipped" 0
via=env check fail "$passed" 1

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
