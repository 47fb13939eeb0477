#!/usr/bin/env bash
# Checks scripts/setup.sh without touching the machine: its functions run for
# real, sourced, against stand-ins for apt, dpkg and binfmt_misc that answer
# from this test's files and log every call. Needs neither root nor Wine.
#
#   setup-test.sh <setup.sh>
set -uo pipefail
setup=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/stubs ran=$work/ran.log answers=$work/answers
mkdir -p "$stubs" "$answers"
export ran answers

# apt-get answers a simulation from answers/<its first words> (exit status
# from the .status file beside it); any other call is only logged.
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$ran"
args=("$@")
[ "${args[0]}" = -q ] && args=("${args[@]:1}")
[ "${args[0]}" = -s ] || exit 0
case "${args[*]:1}" in
  autoremove) key=autoremove ;;
  "purge --autoremove"*) key=purge-autoremove ;;
  purge*) key=purge ;;
esac
cat "$answers/$key" 2>/dev/null
exit "$(cat "$answers/$key.status" 2>/dev/null || echo 0)"
STUB
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
format=$2
shift 2
case $format in
  *'${Status} ${Version}'*) grep -h "^$1 " "$answers/installed" 2>/dev/null | sed 's/^[^ ]* /install ok installed /' ;;
  *Essential*) for p in "$@"; do grep -qx "$p" "$answers/essential" 2>/dev/null && printf '%s\tyes\t\n' "$p" || printf '%s\t\t\n' "$p"; done ;;
  *) cat "$answers/all-installed" 2>/dev/null ;;
esac
STUB
cat >"$stubs/dpkg" <<'STUB'
#!/usr/bin/env bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$answers/foreign" 2>/dev/null ;;
  *) echo "dpkg $*" >>"$ran" ;;
esac
STUB
printf '#!/bin/sh\ncat "$answers/manual" 2>/dev/null\n' >"$stubs/apt-mark"
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
chmod +x "$stubs"/*

status=0
fail() { status=1; printf 'FAILED (%s): %s\n%s\n\n' "$case_name" "$1" "${2:-}"; }

# in_setup CODE: runs CODE in a shell that sourced set-up, with the stand-ins
# first on the PATH, binfmt_misc and the i386 marker in this test's folder.
in_setup() {
  PATH="$stubs:$PATH" bash -c 'source "$1" && binfmt=$2/binfmt architecture_marker=$2/marker && eval "$3"' \
    in_setup "$setup" "$work" "$1"
}

case_name="metapackage from the package list"
list=$(bash "$(dirname "$setup")/packages.sh" | paste -sd, | sed 's/,/, /g')
plain=$(in_setup 'build_deps_control 0') emulated=$(in_setup 'build_deps_control 1')
grep -qxF "Depends: $list" <<<"$plain" || fail "Depends is not the list, in its order" "$plain"
grep -q 'wine32:i386' <<<"$plain" || fail "no wine32:i386" "$plain"
grep -qxF "Depends: $list, qemu-user (>= 1:10)" <<<"$emulated" || fail "no emulator where emulated" "$emulated"
[ "$(grep ^Version <<<"$plain")" != "$(grep ^Version <<<"$emulated")" ] || fail "one version for two lists" "$plain"
grep -qx 'Architecture: all' <<<"$plain" || fail "not Architecture: all" "$plain"

case_name="handler under its own name"
mkdir -p "$work/binfmt"
foreign=$'enabled\ninterpreter /usr/libexec/qemu-binfmt/i386-binfmt-P'
printf '%s\n' "$foreign" >"$work/binfmt/qemu-i386"
: >"$work/binfmt/register"
in_setup 'register_handler'
registered=$(cat "$work/binfmt/register")
[[ $registered == ':servicelauncher-i386:M:0:\x7f\x45\x4c\x46\x01\x01\x01\x00'*':/usr/bin/qemu-i386:F' ]] ||
  fail "not our line" "$registered"
[ "$(cat "$work/binfmt/qemu-i386")" = "$foreign" ] || fail "another's handler was touched"
printf 'enabled\n' >"$work/binfmt/servicelauncher-i386"
: >"$work/binfmt/register"
in_setup 'register_handler'
[ "$(cat "$work/binfmt/servicelauncher-i386")" = -1 ] || fail "our earlier handler was not removed first"
[ -s "$work/binfmt/register" ] || fail "not registered anew"
in_setup 'unregister_handler'
[ "$(cat "$work/binfmt/qemu-i386")" = "$foreign" ] || fail "the undo touched another's handler"

case_name="refused arguments"
for arguments in --bogus --dry-run '--undo --bogus' '--undo --dry-run --force'; do
  : >"$ran"
  # shellcheck disable=SC2086 # each row is several arguments
  output=$(PATH="$stubs:$PATH" bash "$setup" $arguments 2>&1)
  code=$?
  [ "$code" -eq 2 ] && [ ! -s "$ran" ] || fail "'$arguments' exited $code, ran: $(cat "$ran")" "$output"
done

# The machine of the undo's cases: set-up's metapackage holds cmake; an
# orphan was there before; the user asked for hello.
machine() {
  rm -f "$answers"/*
  echo 'servicelauncher-build-deps 1+abc' >"$answers/installed"
  echo 'Remv old-orphan [1]' >"$answers/autoremove"
  printf '%s\n' 'Purg servicelauncher-build-deps [1+abc]' 'Remv cmake [3.25]' 'Remv old-orphan [1]' \
    >"$answers/purge-autoremove"
  printf '%s\n' 'Purg servicelauncher-build-deps [1+abc]' 'Purg cmake [3.25]' >"$answers/purge"
  printf '%s\n' hello servicelauncher-build-deps >"$answers/manual"
}
# undo_case NAME undone|refused [DRY]: runs the undo on the machine as the
# case left it.
undo_case() {
  case_name=$1
  : >"$ran"
  output=$(in_setup "undo '${3:-}'" 2>&1)
  code=$?
  if [ "$2" = refused ] && [ "$code" -eq 0 ]; then fail "not refused" "$output"; fi
  if [ "$2" = undone ] && [ "$code" -ne 0 ]; then fail "exited $code" "$output"; fi
  if [ "$2" = refused ] || [ -n "${3:-}" ]; then
    ! grep -v '^apt-get -s\|^apt-get -q -s' "$ran" | grep -q . || fail "changed the machine" "$(cat "$ran")"
  fi
}

machine
undo_case "undo: ours and what only they held" undone
grep -qx 'apt-get -q purge -y --allow-remove-essential cmake servicelauncher-build-deps' "$ran" || fail "not the exact purge" "$(cat "$ran")"
! grep -q 'old-orphan\|hello' "$ran" || fail "took what was not set-up's" "$(cat "$ran")"

machine
undo_case "dry run: apt's simulation of the same purge" undone 1
grep -qx 'apt-get -s purge --allow-remove-essential cmake servicelauncher-build-deps' "$ran" || fail "not the same purge simulated" "$(cat "$ran")"
grep -q 'Purg cmake' <<<"$output" || fail "apt's simulation not printed" "$output"

machine
echo cmake >>"$answers/manual"
undo_case "refused: a package somebody asked for" refused

machine
echo 'Remv hello [2.10]' >>"$answers/purge"
undo_case "refused: apt would take more than the plan" refused

machine
echo 100 >"$answers/autoremove.status"
undo_case "refused: a simulation fails (apt's lock held)" refused

machine
echo cmake >"$answers/essential"
undo_case "refused: an essential package" refused

machine
touch "$work/marker"
echo i386 >"$answers/foreign"
echo 'libc6:i386 install ok installed' >"$answers/all-installed"
echo 'Purg libc6:i386 [2.36]' >>"$answers/purge"
undo_case "i386 added by set-up: its leftovers go, then the architecture" undone
grep -qx 'apt-get -q purge -y --allow-remove-essential cmake libc6:i386 servicelauncher-build-deps' "$ran" ||
  fail "the i386 leftovers not purged" "$(cat "$ran")"
grep -qx 'dpkg --remove-architecture i386' "$ran" || fail "i386 not removed" "$(cat "$ran")"
[ ! -e "$work/marker" ] || fail "the marker stays"

machine
echo i386 >"$answers/foreign"
echo 'libc6:i386 install ok installed' >"$answers/all-installed"
undo_case "i386 the machine had: left alone" undone
! grep -q 'i386' "$ran" || fail "touched an architecture set-up did not add" "$(cat "$ran")"

[ "$status" -eq 0 ] && echo "setup-test: every case as expected"
exit "$status"
