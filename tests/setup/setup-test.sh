#!/usr/bin/env bash
# Checks scripts/setup.sh against the real apt-get, apt-mark, dpkg-query and
# dpkg, on machines made up here: in a private mount namespace, /var, /opt,
# /etc/apt and binfmt_misc are empty folders of this test's, everything else
# is read-only, and the packages come from a repository built here with
# dpkg-deb (control files alone: nothing is unpacked outside those folders).
# Real root runs the cases in a user namespace inside that, where nothing can
# be mounted over them. A normal user needs unprivileged user namespaces.
#
# Set-up's own code runs whole; the test only tells it whether this kernel
# runs 32-bit x86 code, pins the compiler's sha512 to its own tarball, plays
# the kernel's part in binfmt_misc, and puts on the PATH an npm that serves
# that tarball and a logger in front of apt-get and dpkg, which can also
# interrupt set-up before an apt-get, dpkg or npm call that changes the
# machine.
#
#   setup-test.sh <setup.sh>
#   setup-test.sh --can-run    fails, saying why, where the namespaces cannot be made
set -uo pipefail
self=$(realpath "$0")

if [ "${1:-}" = --can-run ]; then
  if [ "$(id -u)" -eq 0 ]; then
    why=$(unshare --mount --propagation private -- unshare --user --map-root-user -- true 2>&1)
  else
    why=$(unshare --user --map-root-user --mount --propagation private -- true 2>&1)
  fi || { echo "it needs a private mount namespace$([ "$(id -u)" -eq 0 ] || echo ", made in an unprivileged user namespace"): $why"; exit 1; }
  for tool in dpkg-deb apt-get openssl setsid findmnt mount unshare; do
    command -v "$tool" >/dev/null || { echo "it needs $tool"; exit 1; }
  done
  exit 0
fi

if [ "${1:-}" != --inside ] && [ "${1:-}" != --cases ]; then
  setup=$(realpath "$1")
  scratch=$(mktemp -d)
  trap 'rmdir "$scratch"' EXIT
  if [ "$(id -u)" -eq 0 ]; then
    unshare --mount --propagation private -- bash "$self" --inside "$scratch" "$setup"
  else
    unshare --user --map-root-user --mount --propagation private -- bash "$self" --inside "$scratch" "$setup"
  fi
  exit
fi

if [ "$1" = --inside ]; then
  # The private world, made where this namespace may mount.
  set -e
  scratch=$2
  mount -t tmpfs -o mode=755 setup-test "$scratch"
  mkdir -p "$scratch"/live/{var,etc-apt,opt}
  mount --bind "$scratch/live/var" /var
  mount --bind "$scratch/live/etc-apt" /etc/apt
  mount --bind "$scratch/live/opt" /opt
  mount -t tmpfs -o mode=755 binfmt /proc/sys/fs/binfmt_misc
  findmnt -rno TARGET | while read -r target; do
    case $target in /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | /var | /etc/apt | /opt | "$scratch") continue ;; esac
    mount -o remount,bind,ro "$target" 2>/dev/null || { echo "setup-test: cannot make $target read-only" >&2; exit 1; }
  done
  set +e
  if [ "$(awk '{ print $2 }' /proc/self/uid_map)" = 0 ] && [ "$(awk '{ print $3 }' /proc/self/uid_map)" = 4294967295 ]; then
    # Real root: the cases run where no mount can be made or undone.
    exec unshare --user --map-root-user -- bash "$self" --cases "$scratch" "$3"
  fi
  exec bash "$self" --cases "$scratch" "$3"
fi

# The cases, inside.
scratch=$2 setup=$3
for place in /var:"$scratch/live/var" /etc/apt:"$scratch/live/etc-apt" /opt:"$scratch/live/opt"; do
  [ "${place%%:*}" -ef "${place#*:}" ] || { echo "setup-test: ${place%%:*} is not this test's folder: stopped" >&2; exit 1; }
done
[ "$(stat -f -c %T /proc/sys/fs/binfmt_misc)" = tmpfs ] || { echo "setup-test: binfmt_misc is the kernel's: stopped" >&2; exit 1; }
! touch /usr/setup-test 2>/dev/null || { echo "setup-test: /usr is writable: stopped" >&2; exit 1; }

export PATH=$scratch/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=$scratch/home TMPDIR=$scratch/tmp LC_ALL=C
binfmt=/proc/sys/fs/binfmt_misc repo=$scratch/repo log=$scratch/calls.log
mkdir -p "$scratch"/{bin,home,tmp,fixture} "$repo"

# ---- The repository, control files alone: made-up releases, each a suite
# with its backports. What tells them apart is what set-up must go by: where
# qemu-user 10 is offered (Debian 12: in backports alone; Debian 13: in its
# own suite; Debian 11: nowhere). A package of suite "all" is in each release.
releases='bookworm trixie bullseye'
deb() { # deb SUITE NAME ARCH VERSION [FIELD...]
  local suite=$1 name=$2 arch=$3 version=$4 root
  shift 4
  root=$scratch/build/$suite/$name-$arch
  mkdir -p "$root/DEBIAN" "$repo/pool/$suite"
  printf '%s\n' "Package: $name" "Version: $version" "Architecture: $arch" "Maintainer: test <test@localhost>" \
    "$@" "Description: $name, a stand-in of the test's repository" >"$root/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$root" "$repo/pool/$suite/${name}_${arch}.deb" >/dev/null
}
both() { deb all "$1" amd64 "${@:2}"; deb all "$1" i386 "${@:2}"; }
# shellcheck source=scripts/packages.sh
source "$(dirname "$setup")/packages.sh"
for package in "${listed_packages[@]}"; do
  case ${package%:i386} in
    wine | wine32 | wine64 | cmake | npm) ;;
    *) deb all "$package" amd64 1 ;;
  esac
done
deb all wine all 8 'Depends: wine64 | wine32' 'Multi-Arch: foreign'
deb all wine64 amd64 8 'Depends: libwine' 'Recommends: wine, wine32' 'Multi-Arch: foreign'
deb all wine32 i386 8 'Depends: libwine' 'Recommends: wine' 'Multi-Arch: foreign'
both libwine 8 'Depends: libc6, libgcc-s1' 'Multi-Arch: same'
both libc6 2.36 'Depends: libgcc-s1' 'Multi-Arch: same'
# As Debian 12's: kept from autoremoval under the field's old name and its new.
both libgcc-s1 12 'Depends: gcc-12-base, libc6' 'Multi-Arch: same' 'Important: yes' 'Protected: yes'
both gcc-12-base 12 'Multi-Arch: same'
both libfoo 1 'Multi-Arch: same'
deb all cmake amd64 3.25 'Depends: cmake-data' 'Conflicts: cmake-old'
deb all cmake-data all 3.25
deb all npm all 9
# NodeSource's Node.js, as a machine may have it.
deb all nodejs amd64 20 'Provides: npm' 'Conflicts: npm'
deb all cmake-old amd64 1
deb all hello amd64 2.10
# The folders apt's and the base system's packages own on a real machine.
mkdir -p "$scratch/build/base/usr/lib/"{apt,dpkg} "$scratch/build/base/etc/apt/"{sources.list.d,preferences.d} "$scratch/build/base/opt"
deb all base amd64 1
cp -a "$scratch/build/base/." "$scratch/build/all/base-amd64/"
dpkg-deb --root-owner-group --build "$scratch/build/all/base-amd64" "$repo/pool/all/base_amd64.deb" >/dev/null
deb all old-orphan amd64 1
deb all my-tools amd64 1 'Depends: servicelauncher-build-deps'
deb bookworm qemu-user amd64 1:7.2
deb bookworm-backports qemu-user amd64 1:10.0
deb trixie qemu-user amd64 1:10.0
deb bullseye qemu-user amd64 1:5.2
deb bullseye-backports qemu-user amd64 1:7.2
for suite in $releases ${releases// /-backports }-backports; do
  for arch in amd64 i386; do
    index=$repo/dists/$suite/main/binary-$arch
    mkdir -p "$index"
    # shellcheck disable=SC2046 # the test's own paths, without spaces
    for file in "$repo/pool/$suite"/*_{"$arch",all}.deb $([[ $suite == *-* ]] || echo "$repo/pool/all"/*_{"$arch",all}.deb); do
      [ -e "$file" ] || continue
      dpkg-deb -f "$file"
      printf '%s\n' "Filename: ${file#"$repo"/}" "Size: $(stat -c %s "$file")" "SHA256: $(sha256sum "$file" | cut -d' ' -f1)" ''
    done >"$index/Packages"
  done
  {
    printf '%s\n' "Origin: Debian" "Label: Debian" "Suite: $suite" "Codename: $suite" "Architectures: amd64 i386" \
      "Components: main" "SHA256:"
    for file in "$repo/dists/$suite"/main/binary-*/Packages; do
      printf ' %s %s %s\n' "$(sha256sum "$file" | cut -d' ' -f1)" "$(stat -c %s "$file")" "${file#"$repo/dists/$suite"/}"
    done
  } >"$repo/dists/$suite/Release"
done

# ---- Inno Setup's compiler as the test's npm serves it, and another tarball.
mkdir -p "$scratch/fixture/package"
echo 'a stand-in for ISCC.exe' >"$scratch/fixture/package/ISCC.exe"
tar -czf "$scratch/fixture/pinned.tgz" -C "$scratch/fixture" package
echo 'another file' >"$scratch/fixture/package/ISCC.exe"
tar -czf "$scratch/fixture/other.tgz" -C "$scratch/fixture" package
pinned_sha512=$(openssl dgst -sha512 -binary "$scratch/fixture/pinned.tgz" | base64 -w 0)
cp "$scratch/fixture/pinned.tgz" "$scratch/fixture/served.tgz"

# Each call that can change a machine is logged; interrupt_at N ends set-up
# (its process group, with TERM) before the Nth of them.
cat >"$scratch/bin/interrupt" <<'EOF'
#!/bin/bash
echo "$*" >>"$log"
[ -f "$scratch/interrupt-at" ] || exit 0
count=$(($(cat "$scratch/interrupt-count" 2>/dev/null || echo 0) + 1))
echo "$count" >"$scratch/interrupt-count"
[ "$count" -lt "$(cat "$scratch/interrupt-at")" ] && exit 0
touch "$scratch/interrupted"
read -r -a stat </proc/$$/stat
kill -TERM -- "-${stat[4]}"
sleep 5
EOF
cat >"$scratch/bin/apt-get" <<'EOF'
#!/bin/bash
case " $* " in *" -s "* | *" indextargets "*) echo "apt-get $*" >>"$log" ;; *) "$scratch/bin/interrupt" apt-get "$@" ;; esac
exec /usr/bin/apt-get "$@"
EOF
cat >"$scratch/bin/dpkg" <<'EOF'
#!/bin/bash
case $1 in --add-architecture | --remove-architecture) "$scratch/bin/interrupt" dpkg "$@" ;; esac
exec /usr/bin/dpkg "$@"
EOF
cat >"$scratch/bin/npm" <<'EOF'
#!/bin/bash
case $1 in
  config) echo "the test's registry" ;;
  pack)
    "$scratch/bin/interrupt" npm "$@"
    for argument; do [ "${previous:-}" = --pack-destination ] && destination=$argument; previous=$argument; done
    cp "$scratch/fixture/served.tgz" "${destination:-.}/${2/@/-}.tgz" ;;
esac
EOF
chmod +x "$scratch/bin"/*
export scratch log

# ---- Machines.
# fresh: an empty Debian 12 machine (its sources say bookworm; a case makes
# it another release by changing that), with the test's repository as its
# Debian source (with a Signed-By) and the C library; no i386.
clear_live() {
  rm -rf "${scratch:?}/live/var"/* "$scratch/live/etc-apt"/* "$scratch/live/opt"/* "${binfmt:?}"/* "$scratch/interrupt"-*
}
fresh() {
  clear_live
  mkdir -p /var/lib/dpkg/{info,updates,triggers,alternatives} /var/lib/apt/lists/partial /var/cache/apt/archives/partial \
    /var/log/apt /var/tmp /etc/apt/{apt.conf.d,preferences.d,sources.list.d,trusted.gpg.d,keyrings}
  touch /var/lib/dpkg/status "$binfmt/register"
  printf '%s\n' 'APT::Sandbox::User "root";' 'Acquire::Languages "none";' 'Acquire::AllowInsecureRepositories "true";' 'APT::Get::AllowUnauthenticated "true";' >/etc/apt/apt.conf.d/test
  printf '%s\n' 'Types: deb' "URIs: file:$repo" 'Suites: bookworm' 'Components: main' 'Trusted: yes' \
    'Signed-By: /etc/apt/keyrings/debian.gpg' >/etc/apt/sources.list.d/debian.sources
  : >/etc/apt/keyrings/debian.gpg
  : >"$log"
  quiet apt-get update && quiet apt-get install -y libc6 base && apt-mark auto libc6 libgcc-s1 gcc-12-base >/dev/null
}
quiet() { local output; output=$("$@" 2>&1) || { printf 'setup-test: %s failed:\n%s\n' "$*" "$output" >&2; return 1; }; }
save() {
  rm -rf "${scratch:?}/saved/$1" && mkdir -p "$scratch/saved/$1/binfmt" && cp -a "$scratch/live/." "$scratch/saved/$1/live/" &&
    cp -a "$binfmt/." "$scratch/saved/$1/binfmt/"
}
restore() {
  clear_live
  cp -a "$scratch/saved/$1/live/." "$scratch/live/" && cp -a "$scratch/saved/$1/binfmt/." "$binfmt/" && : >"$log"
}

# The machine as set-up may change it, one fact a line.
state() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
    awk '$1 ~ /^.i/ { sub(/:amd64$/, "", $2); print "package", $2, $3 }' | sort
  apt-mark showauto | sed 's/^/automatic /'
  apt-mark showhold | sed 's/^/held /'
  dpkg --print-foreign-architectures | sed 's/^/architecture /'
  (cd /etc/apt && find . -type f -exec sha256sum {} +) | sed 's/^/apt file /'
  find /opt /var/lib/servicelauncher 2>/dev/null | sed 's/^/file /'
  (cd "$binfmt" && grep -r . .) | sed 's/^/binfmt /'
}
purged() { comm -23 <(sed -n 's/^package \([^ ]*\) .*/\1/p' "$1") <(sed -n 's/^package \([^ ]*\) .*/\1/p' "$2"); }
named() { awk '$1 == "Purg" || $1 == "Remv" { print $2 }' | sed 's/:amd64$//' | sort -u; }

# run_setup native|emulated ARGUMENT...: set-up's own main, told how x86 runs.
run_setup() {
  local native=0
  [ "$1" = native ] || native=1
  shift
  # setsid: a process group of its own, which interrupt ends.
  # shellcheck disable=SC2016 # expanded by the shell it starts
  setsid -w bash -c 'source "$1" && runs_x86_natively() { return '"$native"'; } && inno_sha512=$2 && shift 2 && main "$@"' \
    run_setup "$setup" "$pinned_sha512" "$@"
}
# As the kernel does on a write to register: our handler's entry.
kernel_registers() {
  local line
  line=$(cat "$binfmt/register")
  [ -n "$line" ] || return 0
  printf '%s\n' enabled "interpreter ${line%:*}" | sed 's/^interpreter .*:/interpreter /' >"$binfmt/servicelauncher-i386"
  : >"$binfmt/register"
}

status=0 case_name=
fail() { status=1; printf 'FAILED (%s): %s\n%s\n\n' "$case_name" "$1" "${2:-}"; }
check() { # check DESCRIPTION COMMAND...: fails the case unless COMMAND succeeds
  local description=$1
  shift
  "$@" >/dev/null 2>&1 || fail "$description" "${output:-}"
}
has() { grep -qx "$1" "$scratch/state"; }
# shellcheck disable=SC2317 # called through check
lacks() { ! grep -qx "$1" "$scratch/state"; }
installed() { grep -q "^package $1 " "$scratch/state"; }
snapshot() { state >"$scratch/state"; }
begin() { case_name=$1; echo "---- $case_name"; }

# ---- Set-up's half.
fresh || exit 1
save fresh
state >"$scratch/saved/fresh.state"

begin "set-up on a fresh machine that runs x86: our packages, i386, the compiler; nothing removed"
output=$(run_setup native 2>&1) || fail "set-up failed" "$output"
snapshot
grep -q '^package servicelauncher-build-deps 1+' "$scratch/state" || fail "no metapackage" "$output"
check "a listed package is not installed, or not automatic" grep -qx 'automatic cmake' "$scratch/state"
check "wine32:i386 is not installed" grep -q '^package wine32:i386 ' "$scratch/state"
check "i386 not added" has 'architecture i386'
check "the marker is not written" has 'file /var/lib/servicelauncher/added-architecture-i386'
check "the compiler is not dpkg's" dpkg -S /opt/servicelauncher/innosetup-compiler/ISCC.exe
check "the compiler is not the served tarball" grep -qx 'a stand-in for ISCC.exe' /opt/servicelauncher/innosetup-compiler/ISCC.exe
check "npm packed without a cache of its own" grep -q "^npm pack innosetup-compiler@6.3.1 --cache $TMPDIR/" "$log"
check "Debian's npm did not come, though nothing provides npm" grep -q '^package npm ' "$scratch/state"
check "an emulator was brought where x86 runs" lacks 'package qemu-user.*'
check "backports brought where x86 runs" lacks 'package servicelauncher-backports .*'
check "a handler registered where x86 runs" test ! -s "$binfmt/register"
check "the temporary folder stays" test -z "$(ls -A "$TMPDIR")"
save set-up
state >"$scratch/saved/set-up.state"

begin "ready: one line, exit 0, apt-get not called, nothing written"
: >"$log"
# In a mount namespace of its own, /var and /etc/apt read-only.
export -f run_setup
export setup pinned_sha512
output=$(unshare --mount -- bash -c 'mount -o remount,bind,ro /var && mount -o remount,bind,ro /etc/apt && run_setup native' 2>&1)
code=$?
if [ "$code" -ne 0 ] || [ "$(wc -l <<<"$output")" -ne 1 ] || [[ $output != "Set-up: ready, nothing to do"* ]]; then
  fail "exited $code" "$output"
fi
! grep -q . "$log" || fail "called apt-get" "$(cat "$log")"
restore set-up
apt-get purge -y -q servicelauncher-innosetup-compiler >/dev/null 2>&1
output=$(run_setup native 2>&1)
snapshot
installed servicelauncher-innosetup-compiler || fail "a missing package of ours is not missing to the ready check" "$output"

begin "a metapackage from another list, whose version sorts higher: replaced"
restore set-up
mkdir -p "$scratch/build/other/DEBIAN"
(# shellcheck source=/dev/null
  source "$setup" && build_deps_control 0 | sed 's/^Version: .*/Version: 1+ffffffffffff/; s/^Depends: .*/Depends: cmake/') \
  >"$scratch/build/other/DEBIAN/control"
dpkg-deb --root-owner-group --build "$scratch/build/other" "$scratch/build/other.deb" >/dev/null
quiet dpkg -i "$scratch/build/other.deb"
output=$(run_setup native 2>&1) || fail "set-up failed" "$output"
snapshot
check "not the list's metapackage" has "$(grep '^package servicelauncher-build-deps ' "$scratch/saved/set-up.state")"

# Debian 12 last: its machine is the one the later cases start from.
for case in "trixie:Debian 13: qemu-user 10 from its own suite, no backports" \
  "bookworm.list:Debian 12, its source one line of sources.list: backports made from that line" \
  "bookworm:Debian 12: backports from the machine's Debian source, qemu-user 10"; do
  begin "emulated on ${case#*:}, the handler; then ready"
  restore fresh
  sed -i "s/^Suites: bookworm\$/Suites: ${case%%[.:]*}/" /etc/apt/sources.list.d/debian.sources
  [[ $case != *.list:* ]] || { echo "deb file:$repo bookworm main" >/etc/apt/sources.list && rm /etc/apt/sources.list.d/debian.sources; }
  output=$(run_setup emulated 2>&1) || fail "set-up failed" "$output"
  kernel_registers
  snapshot
  check "qemu-user not 10" has 'package qemu-user 1:10.0'
  check "not our handler's line" grep -qx 'interpreter /usr/bin/qemu-i386' "$binfmt/servicelauncher-i386"
  output=$(run_setup emulated 2>&1)
  [[ $output == "Set-up: ready, nothing to do"*emulated* ]] || fail "not ready after set-up" "$output"
  case ${case%%:*} in trixie) check "backports brought" lacks 'package servicelauncher-backports .*' ;& *.list) continue ;; esac
  source=/etc/apt/sources.list.d/servicelauncher-bookworm-backports.sources
  check "no backports source" test -f "$source"
  check "not the machine's URIs" grep -qx "URIs: file:$repo" "$source"
  check "not the machine's Signed-By" grep -qx "Signed-By: /etc/apt/keyrings/debian.gpg" "$source"
  check "not the backports suite" grep -qx "Suites: bookworm-backports" "$source"
done
save emulated
state >"$scratch/saved/emulated.state"

begin "emulated, backports configured by the machine (another Signed-By): no second source"
restore fresh
printf '%s\n' '' 'Types: deb' "URIs: file:$repo" 'Suites: bookworm-backports' 'Components: main' 'Trusted: yes' \
  'Signed-By: /etc/apt/keyrings/backports.gpg' >>/etc/apt/sources.list.d/debian.sources
: >/etc/apt/keyrings/backports.gpg
output=$(run_setup emulated 2>&1) || fail "set-up failed" "$output"
check "a second backports source" test ! -e "$source"
check "apt-get update fails afterwards" quiet apt-get update
snapshot
check "qemu-user not 10" has 'package qemu-user 1:10.0'

begin "emulated on Debian 11, whose backports offer qemu-user 7.2 at most: refused in one line"
restore fresh
sed -i 's/^Suites: bookworm$/Suites: bullseye/' /etc/apt/sources.list.d/debian.sources
output=$(run_setup emulated 2>&1) && fail "set-up succeeded" "$output"
snapshot
[[ $(tail -n 1 <<<"$output") == "x86 cannot be emulated: neither bullseye nor bullseye-backports offers qemu-user 1:10 or later"* ]] ||
  fail "not said in its last line" "$output"
check "qemu-user installed" lacks 'package qemu-user .*'

begin "nodejs provides npm: it stays, Debian's npm does not come"
restore fresh
quiet apt-get install -y nodejs
output=$(run_setup native 2>&1) || fail "set-up failed" "$output"
snapshot
check "nodejs removed" has 'package nodejs 20'
check "Debian's npm came" lacks 'package npm .*'

begin "a listed package conflicts with one the machine has: set-up fails and removes nothing"
restore fresh
quiet apt-get install -y cmake-old
output=$(run_setup native 2>&1) && fail "set-up succeeded" "$output"
snapshot
check "the conflicting package was removed" installed cmake-old

begin "the served compiler is not the pinned file: set-up fails, nothing of it installed"
restore fresh
cp "$scratch/fixture/other.tgz" "$scratch/fixture/served.tgz"
output=$(run_setup native 2>&1) && fail "set-up succeeded" "$output"
grep -q 'sha512 differs' <<<"$output" || fail "not said" "$output"
check "the compiler was installed" test ! -e /opt/servicelauncher/innosetup-compiler/ISCC.exe
cp "$scratch/fixture/pinned.tgz" "$scratch/fixture/served.tgz"

begin "i386 the machine had: no marker, and the undo leaves it"
restore fresh
dpkg --add-architecture i386
output=$(run_setup native 2>&1) || fail "set-up failed" "$output"
check "the marker written" test ! -e /var/lib/servicelauncher/added-architecture-i386
output=$(run_setup native --undo 2>&1) || fail "the undo failed" "$output"
snapshot
check "i386 removed" has 'architecture i386'

begin "interrupted before each step that changes the machine, then run again: the same machine"
for at in $(seq 1 12); do
  restore fresh
  echo "$at" >"$scratch/interrupt-at"
  run_setup emulated >/dev/null 2>&1
  [ -e "$scratch/interrupted" ] || break
  rm -f "$scratch/interrupt"-* "$scratch/interrupted"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "interrupted before call $at: the temporary folder stays" "$(ls -A "$TMPDIR")"
  output=$(run_setup emulated 2>&1) || fail "interrupted before call $at: the run after failed" "$output"
  kernel_registers
  snapshot
  diff "$scratch/saved/emulated.state" "$scratch/state" >"$scratch/diff" ||
    fail "interrupted before call $at: another machine" "$(cat "$scratch/diff")"
done
[ "$at" -gt 5 ] || fail "set-up was interrupted at only $((at - 1)) points"
echo "interrupted before each of $((at - 1)) calls, and run again"

# ---- The undo's half.
# undo_case NAME SAVED [SETUP-COMMANDS]: from the machine SAVED (after the
# commands), the dry run, then the undo; the state before and after each.
undo_case() {
  begin "$1"
  restore "$2"
  [ -z "${3:-}" ] || eval "$3" >/dev/null 2>&1 || fail "the case's own commands failed: $3"
  state >"$scratch/before"
  dry=$(run_setup native --undo --dry-run 2>&1)
  dry_code=$?
  state >"$scratch/after-dry"
  diff "$scratch/before" "$scratch/after-dry" >/dev/null || fail "the dry run changed the machine"
  output=$(run_setup native --undo 2>&1)
  code=$?
  state >"$scratch/after"
  cp "$scratch/after" "$scratch/state"
  if [ "$code" -eq 0 ]; then
    diff <(named <<<"$dry") <(purged "$scratch/before" "$scratch/after") >"$scratch/diff" ||
      fail "the dry run did not name what went" "$(cat "$scratch/diff")"
  fi
}
undone() {
  if [ "$code" -ne 0 ] || [ "$dry_code" -ne 0 ]; then fail "exited $code (dry run $dry_code)" "$dry"$'\n'"$output"; fi
}
refused() {
  [ "$code" -ne 0 ] || fail "not refused" "$output"
  diff "$scratch/before" "$scratch/after" >/dev/null || fail "refused but changed the machine" "$output"
}

undo_case "the undo after set-up: the machine as it was but for i386, which the command it prints takes away" set-up
undone
diff "$scratch/saved/fresh.state" "$scratch/after" | grep '^[<>]' |
  grep -vxE '> (architecture i386|(package|automatic) (libc6|libgcc-s1|gcc-12-base):i386( [0-9.]+)?)' >"$scratch/diff" &&
  fail "not the machine before set-up, but for i386" "$(cat "$scratch/diff")"
check "a marker left" test ! -e /var/lib/servicelauncher
command=$(sed -n "s/^Left: the i386 architecture, which set-up added, and what apt keeps of it: .*To take it away: //p" <<<"$output")
[ -n "$command" ] || fail "not said what stays of i386" "$output"
eval "$(sed 's/sudo //g; s/apt-get purge/apt-get purge -y -q/' <<<"$command")" >/dev/null 2>&1 || fail "the command failed" "$command"
snapshot
diff "$scratch/saved/fresh.state" "$scratch/state" >"$scratch/diff" ||
  fail "not the machine before set-up after the command" "$(cat "$scratch/diff")"

undo_case "emulated: the handler by its name alone, backports' files gone" emulated \
  "printf '%s\n' enabled 'interpreter /usr/bin/qemu-i386' >$binfmt/qemu-i386"
undone
check "our handler not removed" grep -qx -- -1 "$binfmt/servicelauncher-i386"
check "another's handler touched" grep -qx enabled "$binfmt/qemu-i386"
check "a backports file stays" test -z "$(ls /etc/apt/sources.list.d/servicelauncher-* /etc/apt/preferences.d/servicelauncher-* 2>/dev/null)"
grep -q '^Would remove the binfmt_misc handler servicelauncher-i386' <<<"$dry" || fail "the dry run did not name the handler" "$dry"

undo_case "wine asked for after set-up (wine64 Recommends wine32:i386): it stays, with i386" set-up \
  'apt-get install -y wine'
undone
for package in wine wine64 wine32:i386 libwine:i386 libc6:i386 libgcc-s1:i386; do
  installed "$package" || fail "$package went" "$output"
done
has 'architecture i386' || fail "i386 went" "$output"
installed cmake && fail "cmake stays" "$output"
grep -q '^Left: the i386 architecture' <<<"$output" || fail "not said what was left" "$output"

undo_case "an :i386 package asked for after set-up: it stays, with i386" set-up 'apt-get install -y libfoo:i386'
undone
installed libfoo:i386 || fail "libfoo:i386 went" "$output"
has 'architecture i386' || fail "i386 went" "$output"

undo_case "a package set-up brought put on hold: it stays, and so does what it needs" set-up 'apt-mark hold cmake'
undone
installed cmake || fail "the held cmake went" "$output"
installed cmake-data || fail "cmake-data, which cmake needs, went" "$output"
grep -q '^Left, on hold: cmake' <<<"$output" || fail "not said" "$output"

undo_case "set-up's metapackage on hold: all of it stays" set-up 'apt-mark hold servicelauncher-build-deps'
undone
{ installed servicelauncher-build-deps && installed wine32:i386; } || fail "it went" "$output"
has 'file /var/lib/servicelauncher/added-architecture-i386' || fail "the marker went" "$output"

undo_case "installed by hand before set-up: it stays" fresh \
  'apt-get install -y cmake && run_setup native'
undone
{ installed cmake && installed cmake-data; } || fail "cmake went" "$output"

undo_case "an orphan from before set-up: stays unless packages.txt names it (then it cannot be told apart)" fresh \
  'apt-get install -y old-orphan xauth && apt-mark auto old-orphan xauth && run_setup native'
undone
installed old-orphan || fail "old-orphan went" "$output"
installed xauth && fail "xauth, named in packages.txt, stayed: the guide says it goes" "$output"

undo_case "a package asked for that needs set-up's metapackage: refused as a whole" set-up 'apt-get install -y my-tools'
refused
[ "$dry_code" -ne 0 ] || fail "the dry run was not refused" "$dry"

begin "the machine changes between the plan and apt's lock: apt stops before dpkg"
restore set-up
cp "$scratch/bin/apt-get" "$scratch/apt-get-logging"
cat >"$scratch/bin/apt-get" <<'CHANGING'
#!/bin/bash
case " $* " in *" -s "*) ;; *" purge "*) /usr/bin/apt-get install -y -q hello >/dev/null 2>&1 ;; esac
exec /usr/bin/apt-get "$@"
CHANGING
output=$(run_setup native --undo 2>&1)
code=$?
cp "$scratch/apt-get-logging" "$scratch/bin/apt-get"
snapshot
[ "$code" -ne 0 ] || fail "not refused" "$output"
installed hello || fail "the case's change was not made" "$output"
{ installed servicelauncher-build-deps && installed cmake; } || fail "set-up's packages went though the machine changed" "$output"

begin "refused arguments: nothing read, nothing changed"
restore set-up
for arguments in --bogus --dry-run '--undo --bogus' '--undo --dry-run --force'; do
  # shellcheck disable=SC2086 # each row is several arguments
  output=$(bash "$setup" $arguments 2>&1)
  code=$?
  { [ "$code" -eq 2 ] && [ ! -s "$log" ]; } || fail "'$arguments' exited $code, called: $(cat "$log")" "$output"
done

[ "$status" -eq 0 ] && echo "setup-test: every case as expected"
exit "$status"
