#!/usr/bin/env bash
# Runs the README's test command (scripts/test.sh) in a fresh root of the
# other maintained Debian release (stable for a machine on oldstable, and
# the other way round), and throws the root away after, however the run
# ends. It installs nothing on this machine, so it is also the way to run the
# whole suite without setting one's own machine up.
#
# The root is made by mmdebstrap from the archive this machine's apt sources
# name, with the suite swapped and the updates and security suites the
# machine has. It carries the machine's network settings: apt's proxies, the
# CA certificates it trusts beyond Debian's (/usr/local/share/ca-certificates),
# npm's registry and CA file, and NODE_EXTRA_CA_CERTS. The checkout goes in
# as a clone of HEAD, so nothing of this checkout's build/ does.
#
# Everything runs in a user namespace of its own (unprivileged, mapping this
# user's subordinate ids, or, as root, ids 0-65535 to themselves): the root
# has its own binfmt_misc there, so its set-up decides by itself how x86
# runs, and whatever handler it registers ends with the namespace. The root
# is entered with pivot_root in a mount namespace, not chroot, so that user
# namespaces can be made inside it, as the setup test does.
#
#   bash scripts/other-release.sh [--release SUITE] [--emulate-x86] [quick | checks]
#     --release SUITE  a root of SUITE (bookworm, trixie, stable, ...) instead
#     --emulate-x86    register set-up's handler name first, in the root's own
#                      binfmt_misc, so that its set-up emulates x86 even where
#                      the kernel runs it
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
self=$PWD/scripts/other-release.sh
source scripts/heartbeat.sh
source scripts/require.sh
source scripts/wine-arch.sh

# ---- Inside the root: its certificates, then the test command.
if [ "${1:-}" = --in-root ]; then
  shift
  update-ca-certificates >/dev/null
  cd /src
  exec bash scripts/test.sh "$@"
fi

# ---- In the user namespace, as its root: make the root, enter it, remove it.
if [ "${1:-}" = --in-namespace ]; then
  set -- "${@:2}"
  root=$1 suite=$2 emulate=$3 sources=$4 network=$5
  shift 5
  trap 'rm -rf "$root"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mapfile -t entries <"$sources"
  aptopts=()
  while read -r option; do aptopts+=(--aptopt="$option"); done <"$network/apt-proxies"
  echo "==== a fresh $suite root: mmdebstrap"
  start=$SECONDS
  heartbeat mmdebstrap --mode=unshare --variant=apt --include=ca-certificates,git,mount \
    "${aptopts[@]}" "$suite" "$root" "${entries[@]}"
  cp -rT "$network/ca-certificates" "$root/usr/local/share/ca-certificates"
  cp -T "$network/npmrc" "$root/etc/npmrc"
  cp -rT "$network/npm-ca" "$root/etc/ssl/servicelauncher-npm"
  cat /etc/resolv.conf >"$root/etc/resolv.conf"
  git clone -q --no-hardlinks "$PWD" "$root/src"
  git -C "$root/src" checkout -q --detach "$(git rev-parse HEAD)"
  echo "The root took $((SECONDS - start)) s and holds $(du -sh "$root" | cut -f1)."
  status=0
  # shellcheck disable=SC2016 # expanded in the mount namespace
  unshare --mount --fork -- bash -c '
    set -e
    # pivot_root is in sbin, which the PATH of a normal user may lack.
    PATH=/usr/sbin:/usr/bin:/sbin:/bin
    root=$1 emulate=$2 magic=$3
    shift 3
    mount --bind "$root" "$root"
    # /dev with /dev/pts and /dev/shm.
    for place in proc sys dev; do mount --rbind "/$place" "$root/$place"; done
    mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc" ||
      { echo "other-release.sh: this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 and later do)." >&2; exit 1; }
    [ "$emulate" = 0 ] || printf ":servicelauncher-i386:M::%s::/bin/false:" "$magic" >"$root/proc/sys/fs/binfmt_misc/register"
    cd "$root"
    mkdir -p .host
    pivot_root . .host
    cd /
    umount -l /.host
    rmdir /.host
    exec env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
      TERM="${TERM:-dumb}" ${CI:+CI="$CI"} ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=/etc/ssl/servicelauncher-npm/node-extra.pem} \
      ${SERVICELAUNCHER_X64_ONLY:+SERVICELAUNCHER_X64_ONLY="$SERVICELAUNCHER_X64_ONLY"} \
      bash /src/scripts/other-release.sh --in-root "$@"
  ' enter "$root" "$emulate" "$i386_elf_magic" "$@" || status=$?
  echo "other-release.sh: the $suite leg took $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s;" \
    "at its end the root held $(du -sh "$root" | cut -f1) (its build/ $(du -sh "$root/src/build" 2>/dev/null | cut -f1))."
  exit "$status"
fi

# ---- On the machine.
suite='' emulate=0
while [ $# -gt 0 ]; do
  case $1 in
    --release) suite=${2:?--release needs a suite}; shift 2 ;;
    --emulate-x86) emulate=1; shift ;;
    quick | checks) break ;;
    *) echo "usage: bash scripts/other-release.sh [--release SUITE] [--emulate-x86] [quick | checks]" >&2; exit 2 ;;
  esac
done
require mmdebstrap unshare git
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The machine's Debian sources, one index a line: suite, archive (stable,
# oldstable, ...), the URI. The release is the suite that names no updates,
# security or backports suite.
# shellcheck disable=SC2016 # apt's own placeholders
apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(COMPONENT) $(ORIGIN) $(REPO_URI)' |
  awk '$1 == "deb" && $3 == "main" && $4 == "Debian" { print $2, $5 }' | sort -u >"$work/debian"
own=$(awk '$1 !~ /-/ { print $1; exit }' "$work/debian")
[ -n "$own" ] || { echo "other-release.sh: no Debian source is configured here to make a root from." >&2; exit 1; }
if [ -z "$suite" ]; then
  archive=$(LC_ALL=C apt-cache policy | sed -n "s/.*,o=Debian,a=\([^,]*\),n=$own,.*/\1/p" | head -n 1)
  case $archive in
    stable) suite=oldstable ;;
    oldstable) suite=stable ;;
    *) echo "other-release.sh: this machine's $own is ${archive:-of no known archive}, not stable or oldstable; name a release with --release." >&2; exit 1 ;;
  esac
  # The codename, as the root's sources and its summary will say it.
  echo "This machine runs $own ($archive); the other maintained release is $suite."
fi
# The suite swapped, for the release and each updates and security suite.
awk -v own="$own" -v suite="$suite" '$1 == own || $1 == own "-updates" || $1 == own "-security" {
    sub("^" own, suite, $1); print "deb " $2 " " $1 " main" }' "$work/debian" >"$work/sources"

# The machine's network settings, readable from inside the namespace.
mkdir -p "$work/network/ca-certificates" "$work/network/npm-ca"
apt-config dump | sed -n 's/^\(Acquire::[^ ]*::[Pp]roxy[^ ]*\) \(".*"\);$/\1=\2/p' | tr -d '"' >"$work/network/apt-proxies"
[ ! -d /usr/local/share/ca-certificates ] || cp -rT /usr/local/share/ca-certificates "$work/network/ca-certificates"
: >"$work/network/npmrc"
if command -v npm >/dev/null; then
  echo "registry=$(npm config get registry)" >>"$work/network/npmrc"
  cafile=$(npm config get cafile)
  if [ -f "$cafile" ]; then
    cp "$cafile" "$work/network/npm-ca/cafile.pem"
    echo "cafile=/etc/ssl/servicelauncher-npm/cafile.pem" >>"$work/network/npmrc"
  fi
fi
[ ! -f "${NODE_EXTRA_CA_CERTS:-}" ] || cp "$NODE_EXTRA_CA_CERTS" "$work/network/npm-ca/node-extra.pem"
chmod -R a+rX "$work"

# The root lives in this checkout's build/, beside the trees, and goes when
# the run ends.
mkdir -p build
root=$(mktemp -d "$PWD/build/other-release-$suite.XXXXXX")
chmod 755 "$root"
arguments=(--in-namespace "$root" "$suite" "$emulate" "$work/sources" "$work/network" "$@")
if [ "$(id -u)" -ne 0 ]; then
  require newuidmap
  exec unshare --user --map-root-user --map-auto --mount --propagation private --fork -- bash "$self" "${arguments[@]}"
fi
# As root: newuidmap maps subordinate ids only, so the map is written here,
# once the namespace exists; the script waits for it before it starts.
unshare --user --mount --propagation private --fork -- \
  bash -c 'until grep -q . /proc/self/uid_map; do sleep 0.1; done; exec bash "$@"' map "$self" "${arguments[@]}" &
child=$!
while kill -0 "$child" 2>/dev/null && [ "$(readlink "/proc/$child/ns/user")" = "$(readlink /proc/self/ns/user)" ]; do
  sleep 0.1
done
echo '0 0 65536' >"/proc/$child/uid_map"
echo '0 0 65536' >"/proc/$child/gid_map"
status=0
wait "$child" || status=$?
exit "$status"
