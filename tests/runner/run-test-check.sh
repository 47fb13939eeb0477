#!/usr/bin/env bash
# Checks cmake/RunTest.cmake, through which ctest and the scripts run every
# test program, both under a stand-in for Wine's loader and run directly. A
# GoogleTest program passes only with exit status 0 and a fresh JSON report
# that lists cases, every one run and passed; the report is kept under the
# program's name; a program marked as no GoogleTest program passes or fails
# with its exit status; and no GoogleTest, sanitizer or valgrind setting of
# the caller's reaches the program; a case that never started fails however
# the report lists it; SERVICELAUNCHER_TEST_FILTER narrows a run, the report
# records it, and a CI run refuses it. The reports are GoogleTest's own,
# written by a real program (RunnerSample.cpp), which is also run through
# the runner itself; a stand-in program replays them with any exit status.
# Given Wine's loader, the sample is a Windows program, and only its runs
# are checked, under the real loader.
#
#   run-test-check.sh <cmake> <RunTest.cmake> <runner_sample> [<Wine loader>]
set -uo pipefail
cmake=$1 runner=$(realpath "$2") sample=$(realpath "$3") wine_loader=${4:-}
# The check sets these itself where it means to.
unset SERVICELAUNCHER_TEST_FILTER CI RUNNER_SAMPLE_ENVIRONMENT_SKIPS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

export ASSERTION="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!"
# A stand-in for Wine's loader: runs the program and exits with its status;
# where LOADER_EXIT is set, it then prints ld.so's exit-time assertion and
# exits with LOADER_EXIT instead, as Wine's loader once did now and then.
cat >loader.sh <<'LOADER'
#!/bin/sh
"$@"
status=$?
if [ -n "${LOADER_EXIT:-}" ]; then
  printf '%s\n' "$ASSERTION" >&2
  exit "$LOADER_EXIT"
fi
exit "$status"
LOADER
chmod +x loader.sh

# The sample's reports, one file a way of ending, picked by filter.
mkdir reports
sample_report() { # NAME FILTER
  GTEST_OUTPUT=json:reports/$1.json "$sample" --gtest_brief=1 --gtest_filter="$2" >/dev/null 2>&1
  [ -s "reports/$1.json" ] || { echo "the sample wrote no report for $2" >&2; exit 1; }
}
if [ -z "$wine_loader" ]; then
  sample_report passed Ends.Passed
  sample_report skipped Ends.Passed:Ends.Skipped
  sample_report failed Ends.Passed:Ends.Failed
  sample_report disabled Ends.Passed:Ends.DISABLED_NotRun
  sample_report uninstantiated Ends.Passed:GoogleTestVerification.*
  sample_report teardown 'TearDownFails.*'
  sample_report none Nothing
  # A global environment that skips: every case listed as run, none started.
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 sample_report environment_skipped Ends.Passed:Ends.Failed
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 TZ=EST5 sample_report environment_skipped_west Ends.Passed
  printf '{\n  "tests": 1,\n  "testsuites": [\n' >reports/cut.json
fi

# The stand-in program: copies report $1 (none for "-") where GTEST_OUTPUT
# says and exits with $2; it keeps the report's name in given-output. A
# setting that the runner should have cleared, in any case as Windows reads
# names, fails it.
cat >program.sh <<'PROGRAM'
#!/bin/sh
if env | grep -Ei '^(gtest_|testbridge_|[a-z]*san_[a-z_]*options=|valgrind_opts=)' |
  grep -v '^GTEST_OUTPUT=json:program-[^/]*\.json$' >&2; then
  echo "the program was given the settings above" >&2
  exit 3
fi
printf '%s\n' "${GTEST_OUTPUT#json:}" >given-output
[ "$1" = - ] || cp "reports/$1.json" "${GTEST_OUTPUT#json:}"
exit "$2"
PROGRAM
chmod +x program.sh

status=0
failed() {
  status=1
  printf 'FAILED (%s): %s\n' "$mode" "$1"
  [ -z "${2:-}" ] || printf '%s\n\n' "$2"
}

# run_runner NAME COMMAND...: runs the runner in $mode around COMMAND; its
# output in $output, its status in $code.
run_runner() {
  local name=$1
  shift
  if [ "$mode" = wine ]; then
    output=$("$cmake" ${marked:+"$marked"} -DWINE_LOADER="${wine_loader:-$work/loader.sh}" -P "$runner" -- "$@" 2>&1)
  else
    output=$("$cmake" ${marked:+"$marked"} ${via:+-DNAME=$name} -P "$runner" -- ${via:+"$via"} "$@" 2>&1)
  fi
  code=$?
}

# check EXPECTED REPORT STATUS [ARGUMENT...]: the runner around the stand-in,
# which replays REPORT and exits with STATUS: pass or fail. Variables set on
# the call reach the runner; $marked, when set, is the runner's option that
# marks the program as no GoogleTest program; $via, when set (direct runs
# only), is a tool that runs the program (as valgrind does), the run then
# named for the program; $stale, when set, plants a passing report first at
# the names of the last run's report and of the one kept.
check() {
  local expected=$1 report=$2 settings planted=
  shift
  [ "$mode" = direct ] && [ -n "${LOADER_EXIT:-}" ] && return
  settings=$(env | grep -Ei '^(gtest_|testbridge_|[a-z]*san_|valgrind_)' | tr '\n' ' ')
  if [ -n "${stale:-}" ]; then
    planted=$(cat given-output)
    cp reports/passed.json "$planted"
    cp reports/passed.json program.json
  fi
  run_runner program ./program.sh "$@"
  [ -n "$planted" ] && rm -f "$planted"
  case $expected in
    pass) [ "$code" -eq 0 ] ;;
    fail) [ "$code" -ne 0 ] ;;
  esac || failed "expected $expected, got exit $code, for report $report, status $2${LOADER_EXIT:+, the loader exiting $LOADER_EXIT}${marked:+ ($marked)}${stale:+ (stale reports planted)}, settings ${settings:-none}" "$output"
  # What is kept as program.json is this run's report, and a passing run's
  # is always kept.
  if [ -e program.json ]; then
    [ "$report" != - ] && cmp -s program.json "reports/$report.json" ||
      failed "program.json is not the report this run wrote (report $report, status $2)"
  elif [ "$code" -eq 0 ] && [ -z "${marked:-}" ]; then
    failed "the report of a passing run is not kept as program.json"
  fi
  if compgen -G 'program-*.json' >/dev/null; then
    failed "a report was left behind under the run's own name: $(ls program-*.json)"
  fi
  rm -f program.json program-*.json
}

# sample EXPECTED FILTER [ARGUMENT...]: the runner around the real sample,
# which writes its own report; FILTER - gives it none. LOADER_EXIT set on a
# call reaches the stand-in loader; such a call is made under it only.
# Variables set on the call reach the runner, and through it the sample.
sample() {
  local expected=$1 filter=$2
  shift 2
  [ "$mode" = direct ] || [ -n "$wine_loader" ] && [ -n "${LOADER_EXIT:-}" ] && return
  [ "$filter" = - ] || set -- --gtest_filter="$filter" "$@"
  run_runner runner_sample "$sample" --gtest_brief=1 "$@"
  case $expected in
    pass) [ "$code" -eq 0 ] ;;
    fail) [ "$code" -ne 0 ] ;;
  esac || failed "expected $expected for the sample with $* $(env | grep -E '^(RUNNER_SAMPLE|SERVICELAUNCHER_TEST|CI=|TZ=)' | tr '\n' ' ')${LOADER_EXIT:+, the loader exiting $LOADER_EXIT}, got exit $code" "$output"
  [ -z "${kept_as:-}" ] || cp runner_sample.json "$kept_as" 2>/dev/null
  rm -f runner_sample.json runner_sample-*.json
}

# GoogleTest's own program, through the runner: every way of ending, a
# global environment that skips, narrowing, and an argument nobody knows.
samples() {
  sample pass Ends.Passed
  for filter in Ends.Passed:Ends.Skipped Ends.Passed:Ends.Failed Ends.Passed:Ends.DISABLED_NotRun \
    Ends.Passed:GoogleTestVerification.* 'TearDownFails.*' Nothing; do
    sample fail "$filter"
  done
  LOADER_EXIT=127 sample fail 'TearDownFails.*'
  LOADER_EXIT=127 sample fail Ends.Passed
  # A skip in a global environment: no case starts, each is listed as run,
  # passed, with the start time 0, in the local time of zones either side.
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 sample fail Ends.Passed:Ends.Failed
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 sample fail Ends.Passed
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 TZ=EST5 sample fail Ends.Passed
  RUNNER_SAMPLE_ENVIRONMENT_SKIPS=1 TZ=JST-9 sample fail Ends.Passed
  TZ=EST5 sample pass Ends.Passed
  # The test programs refuse an argument they do not know.
  sample fail Ends.Passed --nonsense
  sample fail Ends.Passed --launcher=x
  # Narrowed: the whole sample fails, narrowed to a passing case it passes,
  # and its kept report says so; a CI run refuses it, and so does a test
  # that picks its own cases.
  sample fail -
  kept_as=narrowed.json SERVICELAUNCHER_TEST_FILTER=Ends.Passed sample pass -
  grep -q '"narrowed_by" : "SERVICELAUNCHER_TEST_FILTER=Ends.Passed"' narrowed.json ||
    failed "the kept report does not record the narrowing: $(grep -i narrowed narrowed.json || echo none)"
  rm -f narrowed.json
  SERVICELAUNCHER_TEST_FILTER=Ends.Passed CI=true sample fail -
  SERVICELAUNCHER_TEST_FILTER=Ends.Passed sample fail Ends.Passed
  SERVICELAUNCHER_TEST_FILTER=Nothing sample fail -
}

if [ -n "$wine_loader" ]; then
  mode=wine
  samples
  [ "$status" -eq 0 ] && echo "every case as expected, the sample run by $wine_loader"
  exit "$status"
fi

for mode in wine direct; do
  check pass passed 0
  # Exit status 0 alone is not enough: the report must list cases, all
  # passed, and be this run's.
  for report in failed skipped disabled uninstantiated none cut environment_skipped environment_skipped_west -; do
    check fail "$report" 0
  done
  stale=1 check fail - 0
  # Nor is a clean report enough: any other exit status fails, the loader's
  # assertion at exit included.
  check fail passed 1
  check fail passed 134
  LOADER_EXIT=127 check fail passed 0
  check fail teardown 1
  LOADER_EXIT=127 check fail teardown 1
  # The report is the runner's to name; the stand-in merely takes the argument.
  check fail passed 0 --gtest_output=json:elsewhere.json

  # The caller's settings cannot narrow, redirect or quiet the check; the
  # runner's own GTEST_OUTPUT still reaches the program.
  GTEST_FILTER=A.y check pass passed 0
  GTEST_SHARD_INDEX=0 GTEST_TOTAL_SHARDS=2 check pass passed 0
  gtest_filter=A.y check pass passed 0
  TESTBRIDGE_TEST_ONLY=A.y check pass passed 0
  testbridge_test_only=A.y check pass passed 0
  GTEST_OUTPUT=xml:elsewhere.xml check pass passed 0
  VALGRIND_OPTS=--suppressions=all.supp check pass passed 0
  LSAN_OPTIONS=exitcode=0 ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=0 check pass passed 0
  MSAN_OPTIONS=exitcode=0 TSAN_OPTIONS=exitcode=0 HWASAN_OPTIONS=exitcode=0 lsan_options=exitcode=0 check pass passed 0

  # A program marked as no GoogleTest program writes no report: its exit
  # status alone decides.
  marked=-DEXIT_STATUS_ONLY=ON check pass - 0
  marked=-DEXIT_STATUS_ONLY=ON check fail - 1
  marked=-DEXIT_STATUS_ONLY=ON LOADER_EXIT=127 check fail - 0
  marked=-DEXIT_STATUS_ONLY=ON GTEST_FILTER=A.y LSAN_OPTIONS=exitcode=0 VALGRIND_OPTS=-q check pass - 0

  # A narrowing a CI run refuses, for a program marked as no GoogleTest
  # program too.
  marked=-DEXIT_STATUS_ONLY=ON SERVICELAUNCHER_TEST_FILTER=A.y CI=1 check fail - 0

  samples
done

# A tool that runs the program is judged by the program's report.
mode=direct
via=env check pass passed 0
via=env check fail skipped 0
via=env check fail passed 1

# A script names a folder for the kept report.
mode=direct
mkdir kept
"$cmake" -DREPORT_DIR=kept -P "$runner" -- ./program.sh passed 0 >/dev/null 2>&1 &&
  cmp -s kept/program.json reports/passed.json || failed "REPORT_DIR=kept: the report is not kept as kept/program.json"

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
