#!/usr/bin/env bash
# Checks scripts/stages.sh, test.sh's stages and summary: a background stage
# that passes, fails, or whose shell is killed (whatever kills it) is waited
# for and noted, the killed one as failed, so that the run ends and fails;
# and the summary names what the trees configured in this run left out, and
# no older tree's.
#
#   stages-test.sh <stages.sh>
set -uo pipefail
stages=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
failed() {
  status=1
  printf 'FAILED: %s\n%s\n\n' "$1" "${2:-}"
}

mkdir -p trees/old-tree trees/new-tree
echo "old_test: left out by a configure before this run" >trees/old-tree/suites-left-out.txt
touch -d '-1 hour' trees/old-tree/suites-left-out.txt

output=$(
  exec 2>&1
  STAGE_TREES=trees STAGE_LOGS=logs source "$stages"
  sleep 1
  echo "new_test: its tool was not found" >trees/new-tree/suites-left-out.txt
  stage_background "passes" true
  stage_background "fails" false
  stage_background "killed" sleep 60
  kill -KILL "$!"
  stage_background "terminated" sleep 60
  kill -TERM "$!"
  stage_wait
  stage_report run
  echo "report: $?"
)
[ "$(grep -c 'passed' <<<"$output")" -eq 1 ] && grep -q '^  passes  *passed' <<<"$output" ||
  failed "the stage that passed is not noted passed" "$output"
for name in fails killed terminated; do
  grep -q "^  $name  *FAILED" <<<"$output" || failed "stage \"$name\" is not noted as failed" "$output"
done
grep -q '^report: 1$' <<<"$output" || failed "the summary does not fail the run" "$output"
grep -q 'left out by configure (new-tree): new_test: its tool was not found' <<<"$output" ||
  failed "the summary does not name what this run's configure left out" "$output"
! grep -q old_test <<<"$output" || failed "the summary names what an earlier configure left out" "$output"

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
