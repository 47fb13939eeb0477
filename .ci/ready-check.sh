#!/usr/bin/env bash
# Set-up's ready check, as CI runs it on the machine it has set up: a user
# who cannot become root runs set-up, which must find the machine ready, say
# so in one line and exit 0 without calling apt-get, apt or sudo. Those three
# are stand-ins that note the call and refuse. Run as root, the user is
# nobody (the checkout must then be readable by all); otherwise, the caller.
#
#   bash .ci/ready-check.sh [<set-up script>]    (scripts/setup.sh unless given)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
setup=${1:-scripts/setup.sh}
refusing=$(mktemp -d)
trap 'rm -rf "$refusing"' EXIT
: >"$refusing/calls"
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\necho "the ready check called %s $*" >&2\nexit 1\n' \
    "$tool" "$refusing" "$tool" >"$refusing/$tool"
  chmod 0755 "$refusing/$tool"
done
chmod 0755 "$refusing"
chmod 0666 "$refusing/calls"
as=() who=
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --) who=", as nobody"
fi
output=$("${as[@]}" env HOME=/nonexistent PATH="$refusing:$PATH" bash "$setup" 2>&1)
code=$?
printf '%s\n' "$output"
lines=$(wc -l <<<"$output")
if [ -s "$refusing/calls" ] || [ "$code" -ne 0 ] || [ "$lines" -ne 1 ]; then
  echo "Set-up's ready check$who: exited $code, in $lines lines, calling $(paste -sd';' "$refusing/calls" | sed 's/^$/none of apt-get, apt and sudo/')${who:+ (the checkout must be readable by all)}." >&2
  exit 1
fi
