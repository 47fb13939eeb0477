#!/usr/bin/env bash
# Checks CI's ready check (.ci/ready-check.sh) with stand-ins for set-up:
# it passes one that finds the machine ready in one line, and fails one that
# calls apt-get, apt or sudo, however quietly, says more than one line, or
# fails.
#
#   ready-check-test.sh <ready-check.sh>
set -uo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
status=0

# expect EXPECTED NAME BODY: the check, around a set-up whose script is BODY.
expect() {
  local expected=$1 name=$2 output code
  printf '%s\n' "$3" >"$work/$name.sh"
  chmod 0644 "$work/$name.sh"
  output=$(bash "$check" "$work/$name.sh" 2>&1)
  code=$?
  case $expected in
    pass) [ "$code" -eq 0 ] ;;
    fail) [ "$code" -ne 0 ] ;;
  esac || {
    status=1
    printf 'FAILED: expected the ready check to %s a set-up that %s, got exit %d:\n%s\n\n' "$expected" "$name" "$code" "$output"
  }
}

ready='echo "Set-up: ready, nothing to do."'
expect pass finds-the-machine-ready "$ready"
expect fail calls-apt-get "apt-get -s install hello >/dev/null 2>&1; $ready"
expect fail calls-apt "apt list --installed >/dev/null 2>&1 || true; $ready"
expect fail calls-sudo "sudo -n true 2>/dev/null; $ready"
expect fail calls-apt-get-by-command "command apt-get update >/dev/null 2>&1; $ready"
expect fail says-two-lines "$ready; echo more"
expect fail fails "$ready; exit 1"

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
