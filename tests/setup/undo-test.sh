#!/usr/bin/env bash
# Checks `setup.sh --undo --dry-run` against records folders of its own: every
# kind of record brings the step that undoes it and the step that forgets it;
# nothing no record names appears (no other package, no architecture, handler
# or apt file step without its record, no step at all for an empty folder);
# a record that names something set-up never changes is left alone and kept;
# of the handlers set-up replaced, the last one not set-up's own is restored,
# in its state. Every dry run leaves its records folder as it was and runs no
# command that changes a machine: those commands are stand-ins here that only
# log their calls, so neither root nor Wine is needed and the machine's own
# records, packages and binfmt_misc play no part.
#
#   undo-test.sh <setup.sh>
set -uo pipefail
setup=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stubs=$work/stubs ran=$work/ran.log
mkdir "$stubs"
for command in apt-get apt-cache dpkg dpkg-query sudo rm rmdir mkdir tee mount umount npm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$ran" >"$stubs/$command"
  chmod +x "$stubs/$command"
done

source_file=/etc/apt/sources.list.d/servicelauncher-bookworm-backports.sources
pin_file=/etc/apt/preferences.d/servicelauncher-qemu-user
inno='innosetup-compiler@6.3.1 /opt/servicelauncher/innosetup-compiler'
# Set-up's own registration, as binfmt_misc shows it (handler_registration).
own=':qemu-i386:M:0:\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F'
# The machine's handlers: qemu-user-binfmt's, and one registered by hand.
theirs=':qemu-i386:M:0:\x7f\x45\x4c\x46\x01\x01\x01:\xff\xff\xff\xff\xff\xfe\xfe:/usr/libexec/qemu-binfmt/i386-binfmt-P:POCF'
by_hand=':qemu-i386:M:0:\x7f\x45\x4c\x46\x01\x01\x01:\xff\xff\xff\xff\xff\xfe\xfe:/usr/local/bin/qemu-i386:'

status=0
fail() {
  status=1
  printf 'FAILED (%s): %s\nOutput:\n%s\n\n' "$case_name" "$1" "$output"
}

# dry_run NAME [RECORD CONTENT]...: writes a records folder holding each
# RECORD with CONTENT (a line a change), runs the dry run against it and sets
# $output, $steps (its "would" lines) and $records. Fails the case when the
# dry run exits other than 0, runs a command or changes the folder.
dry_run() {
  case_name=$1
  shift
  records=$work/$case_name
  mkdir "$records"
  while [ $# -gt 0 ]; do
    printf '%s\n' "$2" >"$records/$1"
    shift 2
  done
  local before after code
  before=$(cd "$records" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
  : >"$ran"
  output=$(PATH="$stubs:$PATH" SERVICELAUNCHER_RECORDS=$records bash "$setup" --undo --dry-run 2>&1)
  code=$?
  steps=$(grep '^would ' <<<"$output")
  after=$(cd "$records" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
  [ "$code" -eq 0 ] || fail "the dry run exited with $code"
  [ ! -s "$ran" ] || fail "the dry run ran: $(cat "$ran")"
  [ "$before" = "$after" ] || fail "the dry run changed the records folder"
}

# has TEXT... / lacks TEXT...: a step holds (no step holds) each TEXT.
has() {
  local text
  for text; do grep -qF -- "$text" <<<"$steps" || fail "no step holds: $text"; done
}
lacks() {
  local text
  for text; do ! grep -qF -- "$text" <<<"$steps" || fail "a step holds: $text"; done
}
# The packages the step removes, exactly.
removes_packages() {
  local listed
  listed=$(sed -n 's/^would .*: remove_packages //p' <<<"$steps")
  [ "$listed" = "$*" ] || fail "the packages removed are \"$listed\", not \"$*\""
}
# The records forgotten, exactly: those named.
forgets() {
  local forgotten
  forgotten=$(sed -n "s|^would forget .*: .*rm -f $records/||p" <<<"$steps" | sort | paste -sd ' ')
  [ "$forgotten" = "$(printf '%s\n' "$@" | sort | paste -sd ' ')" ] ||
    fail "the records forgotten are \"$forgotten\", not \"$*\""
}

# One record of every kind: each is undone, then forgotten, then the folder.
dry_run every-kind installed-by-setup $'cmake\nwine32:i386\nqemu-user' installed-npm-by-setup "$inno" \
  added-architectures-by-setup i386 written-apt-files-by-setup "$source_file"$'\n'"$pin_file" \
  registered-binfmt-qemu-i386 "$own" replaced-binfmt-qemu-i386 "disabled $theirs" replaced-pid-max 4194304
removes_packages cmake wine32:i386 qemu-user
has "rm -rf /opt/servicelauncher/innosetup-compiler" "remove_architecture i386" "rm -f $source_file" "rm -f $pin_file" \
  "apt-get update" "unregister_own_handler" "restore_handler disabled $theirs" "rmdir --ignore-fail-on-non-empty $records"
forgets installed-by-setup installed-npm-by-setup added-architectures-by-setup written-apt-files-by-setup \
  registered-binfmt-qemu-i386 replaced-binfmt-qemu-i386
# The process ID limit is no longer set-up's: its old record is named and left.
lacks pid_max replaced-pid-max
grep -q '^replaced-pid-max: left alone' <<<"$output" || fail "the old process ID limit record is not named as left alone"
# The steps come in the order that lets each succeed.
order=$(grep -o 'unregister_own_handler\|restore_handler\|remove_packages\|rm -rf\|remove_architecture\|apt-get update' \
  <<<"$steps" | paste -sd ' ')
[ "$order" = "unregister_own_handler restore_handler remove_packages rm -rf remove_architecture apt-get update" ] ||
  fail "the steps come in the order $order"

# Packages alone: only they are removed, and no step of another kind appears.
dry_run packages-only installed-by-setup $'wine\nwine\n\nnsis'
removes_packages wine nsis
lacks remove_architecture unregister_own_handler restore_handler "apt-get update" "rm -rf" "$pin_file" "$source_file"
forgets installed-by-setup

# Where the machine had bookworm-backports, set-up wrote the pin alone.
dry_run pin-only written-apt-files-by-setup "$pin_file"
has "rm -f $pin_file" "apt-get update"
lacks "$source_file" remove_packages
forgets written-apt-files-by-setup

# Nothing recorded, in an empty folder or none: no step at all.
dry_run empty
[ -z "$steps" ] || fail "steps for an empty records folder"
case_name=no-folder records=$work/no-folder
output=$(PATH="$stubs:$PATH" SERVICELAUNCHER_RECORDS=$records bash "$setup" --undo --dry-run 2>&1)
code=$?
{ [ "$code" -eq 0 ] && ! grep -q '^would ' <<<"$output" && [ ! -e "$records" ]; } ||
  fail "exit $code, steps or a folder, without a records folder"

# The handlers set-up replaced, each case its record and the restore step
# expected ("-" for none). The last one not set-up's own is restored in its
# state: one handler of a name can be registered, and the last replaced is
# the one the machine had last. An earlier set-up wrote the line without a
# state, and may have recorded its own handler, which is never restored.
replaced_cases=(
  "disabled $theirs" "restore_handler disabled $theirs"
  "enabled $theirs" "restore_handler enabled $theirs"
  "$theirs" "restore_handler enabled $theirs"
  "$own" -
  "enabled $own" -
  "disabled $theirs"$'\n'"enabled $by_hand" "restore_handler enabled $by_hand"
  "enabled $by_hand"$'\n'"$own" "restore_handler enabled $by_hand"
  "disabled $theirs"$'\n'"disabled $theirs" "restore_handler disabled $theirs"
)
for ((i = 0; i < ${#replaced_cases[@]}; i += 2)); do
  dry_run "replaced-$((i / 2))" replaced-binfmt-qemu-i386 "${replaced_cases[i]}"
  if [ "${replaced_cases[i + 1]}" = - ]; then
    lacks restore_handler
  else
    [ "$(grep -c restore_handler <<<"$steps")" -eq 1 ] || fail "not one restore step"
    has "${replaced_cases[i + 1]}"
  fi
  # No handler removal without the record that set-up registered one.
  lacks unregister_own_handler
  forgets replaced-binfmt-qemu-i386
done

# The handler set-up registered, as the kernel showed it then, is its own too.
shown=${own/:F/:OF}
dry_run registered-as-shown registered-binfmt-qemu-i386 "$shown" replaced-binfmt-qemu-i386 "enabled $shown"
has unregister_own_handler
lacks restore_handler
forgets registered-binfmt-qemu-i386 replaced-binfmt-qemu-i386

# Records naming what set-up never changes: nothing of it is touched, and the
# record stays, as does the folder.
dry_run not-setups written-apt-files-by-setup $'/etc/passwd\n'"$pin_file" \
  installed-npm-by-setup $'x@1 /opt/elsewhere\ny@1 /opt/servicelauncher/..\nz@1 /opt/servicelauncher/a/b' \
  added-architectures-by-setup armhf replaced-binfmt-qemu-i386 $'enabled :arm:M::\\x7f::/usr/bin/qemu-arm:\nbroken'
has "rm -f $pin_file"
lacks /etc/passwd /opt/elsewhere /opt/servicelauncher/.. /opt/servicelauncher/a armhf remove_architecture restore_handler \
  "rmdir --ignore-fail-on-non-empty $records"
forgets
for record in written-apt-files-by-setup installed-npm-by-setup added-architectures-by-setup replaced-binfmt-qemu-i386; do
  grep -q "^  $record stays" <<<"$output" || fail "$record is not said to stay"
done

# --dry-run lists the undo's steps; without --undo (or with an unknown
# option) it is refused, and set-up does not run.
for arguments in --dry-run "--dry-run --undo --force" --help; do
  case_name="arguments $arguments"
  : >"$ran"
  # shellcheck disable=SC2086 # the arguments are words
  output=$(PATH="$stubs:$PATH" SERVICELAUNCHER_RECORDS=$work/every-kind bash "$setup" $arguments 2>&1)
  code=$?
  [ "$code" -eq 2 ] || fail "not refused: exit $code"
  [ ! -s "$ran" ] || fail "it ran: $(cat "$ran")"
done

[ "$status" -eq 0 ] && echo "every case as expected"
exit "$status"
