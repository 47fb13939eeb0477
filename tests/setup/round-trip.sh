#!/usr/bin/env bash
# Proves set-up and its undo on this machine, which it changes: as root, on a
# machine that may be changed, and never in CI. It undoes set-up and records
# the machine; installs one listed package by hand; sets up; asks apt for
# wine, which set-up brought (wine64 Recommends wine32:i386); runs the undo's
# dry run, then the undo. It fails unless wine, wine64, wine32:i386 and the
# i386 architecture stay, the machine is otherwise as recorded, apart from the
# two packages asked for (there, and marked manual) and what apt keeps for
# them, and the dry run named exactly what the undo removed. Last, it hands
# the two packages back to set-up and sets up again, so that the machine is
# left ready.
#
#   bash tests/setup/round-trip.sh --change-this-machine
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ] || [ "${1:-}" != --change-this-machine ]; then
  echo "usage (as root, on a machine that may be changed): bash tests/setup/round-trip.sh --change-this-machine" >&2
  exit 2
fi
source scripts/packages.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The machine as set-up may change it, one fact a line.
machine_state() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' |
    sed "s/:$(dpkg --print-architecture)\$//" | sort >"$work/installed"
  apt-mark showauto | sort >"$work/auto"
  join -v1 -o 1.1 "$work/installed" "$work/auto" | sed 's/^/package /; s/$/ manual/'
  join -o 1.1 "$work/installed" "$work/auto" | sed 's/^/package /; s/$/ automatic/'
  dpkg --print-foreign-architectures | sed 's/^/architecture /'
  find /etc/apt/sources.list* /etc/apt/preferences* -type f -exec sha256sum {} + | sed 's/^/apt file /'
  find /proc/sys/fs/binfmt_misc -mindepth 1 -maxdepth 1 | sed 's/^/binfmt /'
  find /opt | sed 's/^/opt /'
}
installed() { dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'; }
removals() { awk '$1 == "Purg" || $1 == "Remv" { print $2 }' | sort -u; }

step() { printf '\n==== %s\n' "$*"; }

step "undo, then the machine as it is"
bash scripts/setup.sh --undo
machine_state | sort >"$work/before"
wc -l <"$work/before"

by_hand=
for package in "${listed_packages[@]}"; do
  if [[ $package != *:* ]] && [[ $package != wine* ]] && ! installed "$package"; then by_hand=$package; break; fi
done
[ -n "$by_hand" ] || { echo "every listed package is installed already: nothing to install by hand" >&2; exit 1; }
step "installed by hand: $by_hand"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$by_hand" >/dev/null

step "set-up"
bash scripts/setup.sh

later=wine
! grep -q "^package $later " "$work/before" || { echo "$later was there before set-up: nothing to ask for later" >&2; exit 1; }
installed "$later" || { echo "set-up did not bring $later" >&2; exit 1; }
step "asked for later: $later"
apt-get install -y -q "$later" | grep -i 'manually installed' || true

step "the undo's dry run"
bash scripts/setup.sh --undo --dry-run | tee "$work/dry-run"
machine_state | sort >"$work/set-up"

step "the undo"
bash scripts/setup.sh --undo
machine_state | sort >"$work/after"

status=0
step "what the dry run named against what the undo removed"
removals <"$work/dry-run" | sed 's/:amd64$//' >"$work/named"
comm -23 <(sed -n 's/^package \([^ ]*\) .*/\1/p' "$work/set-up") <(sed -n 's/^package \([^ ]*\) .*/\1/p' "$work/after") |
  sed 's/:amd64$//' >"$work/removed"
if diff "$work/named" "$work/removed"; then
  echo "the same $(wc -l <"$work/named") packages"
else
  status=1
fi

step "wine, wine64, wine32:i386 and i386 stay"
for package in wine wine64 wine32:i386; do
  grep -qx "package $package .*" "$work/after" || { echo "FAILED: $package went"; status=1; }
done
grep -qx 'architecture i386' "$work/after" || { echo "FAILED: the i386 architecture went"; status=1; }
[ ! -e /var/lib/servicelauncher/added-architecture-i386 ] || { echo "FAILED: set-up's marker stays"; status=1; }

step "the machine against the one recorded"
# What the two packages asked for hold: what their purge would take, and the
# i386 libraries wine32:i386 needs, which apt keeps as Protected.
{
  apt-get -s purge --autoremove "$by_hand" "$later" | removals
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances wine32:i386 | grep -v '^ \|<' | grep ':i386$'
} | sed 's/^/package /; s/:amd64$//' | sort -u >"$work/theirs"
difference=$(diff "$work/before" "$work/after" | grep '^[<>]' || true)
unexplained=$(grep -v -e "^> package $by_hand manual\$" -e "^> package $later manual\$" -e '^> architecture i386$' \
  <<<"$difference" | grep -v -F -x -f <(sed 's/^/> /; s/$/ automatic/' "$work/theirs") | grep . || true)
printf '%s\n' "$difference" | sed 's/^/  /'
if [ -n "$unexplained" ]; then
  echo "FAILED: differences that neither package asked for explains:"
  printf '%s\n' "$unexplained"
  status=1
else
  echo "no difference but the two packages asked for, what apt keeps for them, and i386"
fi

step "set-up again, the two packages handed back to it"
apt-mark auto "$by_hand" "$later" >/dev/null
bash scripts/setup.sh >/dev/null
[ "$status" -eq 0 ] && echo "round trip: passed" || echo "round trip: FAILED"
exit "$status"
