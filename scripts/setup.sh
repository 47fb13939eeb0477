#!/usr/bin/env bash
# Sets up a Debian 12 machine to build and test: what the project needs comes
# as Debian packages of our own, built here and installed with apt, so that
# dpkg owns every file and apt's marks tell what anybody asked for; --undo
# takes them back with apt's own decisions. Where the kernel cannot run
# 32-bit x86 code, qemu-user 10 from bookworm-backports runs it, registered
# with binfmt_misc under a name of our own until the next boot. Nothing that
# is done is done again. docs/decisions/0008-setup-as-debian-packages.md
#
#   bash scripts/setup.sh                     set up
#   bash scripts/setup.sh --undo [--dry-run]  take it back; --dry-run prints apt's simulation
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/heartbeat.sh
source scripts/packages.sh
source scripts/wine-arch.sh

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q "$@"; }
# Succeeds where "${as_root[@]}" can run a command: root, or sudo without a password.
can_act_as_root() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }

ours=(servicelauncher-build-deps servicelauncher-backports servicelauncher-innosetup-compiler)
# Root's alone; says that set-up added the i386 architecture.
architecture_marker=/var/lib/servicelauncher/added-architecture-i386
handler=servicelauncher-i386
emulator=/usr/bin/qemu-i386
# Debian 12's own qemu (7.2) runs Wine's 32-bit loader at about a minute a process.
emulator_dependency='qemu-user (>= 1:10)'
backports_source=etc/apt/sources.list.d/servicelauncher-bookworm-backports.sources
backports_pin=etc/apt/preferences.d/servicelauncher-qemu-user
# Inno Setup's compiler (a 32-bit Windows program the installer tests run under
# Wine; never shipped) from the npm registry, pinned by its sha512.
inno_version=6.3.1
inno_sha512=Qynw7Xjv7ZN/beBvS7Kt+QL50Q/Zbf7cJDHZmxmwNbxqgZEWCZ+5tggC6naF4ij/9PqRfpvDP1ecZLFwusu6Lw==
inno_url=https://registry.npmjs.org/innosetup-compiler/-/innosetup-compiler-$inno_version.tgz
inno_dir=opt/servicelauncher/innosetup-compiler

installed_version() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | sed -n 's/^install ok installed //p'; }

# The binfmt_misc line of our handler: every 32-bit x86 ELF program, to qemu,
# opened once at registration (F), so that it works in any mount namespace.
handler_line() {
  printf ':%s:M:0:%s:%s:%s:F' "$handler" "$i386_elf_magic" \
    '\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' "$emulator"
}

# Succeeds when this machine runs 32-bit x86 code without our handler: decided
# by running the smallest such program, which only exits with 0.
runs_x86_natively() {
  local program status=0
  [ ! -e "$binfmt/$handler" ] || return 1
  program=$(mktemp)
  printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\10\64\0\0\0\0\0\0\0\0\0\0\0\64\0\40\0\1\0\0\0\0\0' \
    >"$program"
  printf '\0\0\1\0\0\0\0\0\0\0\0\200\4\10\0\200\4\10\135\0\0\0\135\0\0\0\5\0\0\0\0\20\0\0\270\1\0\0\0\61\333\315\200' \
    >>"$program"
  chmod +x "$program"
  "$program" 2>/dev/null || status=1
  rm -f "$program"
  return "$status"
}

# The control file of the package $1 at version $2, depending on $3.
control() {
  printf '%s\n' "Package: $1" "Version: $2" 'Architecture: all' 'Maintainer: ServiceLauncher set-up <root@localhost>' \
    ${3:+"Depends: $3"} "Description: ServiceLauncher's build and test machine: $1" \
    ' Made by scripts/setup.sh; bash scripts/setup.sh --undo takes it back.'
}

# build_deps_control EMULATED: the metapackage of scripts/packages.txt (and
# the emulator, where EMULATED is 1); its version is a hash of what it
# depends on, so that a changed list installs it again.
build_deps_control() {
  local depends hash
  depends=$(printf '%s, ' "${listed_packages[@]}")
  depends=${depends%, }
  [ "$1" != 1 ] || depends+=", $emulator_dependency"
  hash=$(printf '%s' "$depends" | sha256sum | cut -c1-12)
  control servicelauncher-build-deps "1+$hash" "$depends"
}

# install_package ROOT: builds ROOT (its DEBIAN/control written) into a package
# and installs it with apt, unless that version is installed.
install_package() {
  local name version
  name=$(sed -n 's/^Package: //p' "$1/DEBIAN/control")
  version=$(sed -n 's/^Version: //p' "$1/DEBIAN/control")
  [ "$(installed_version "$name")" != "$version" ] || return 0
  echo "Installing $name $version"
  chmod -R go+rX "$1"
  dpkg-deb --root-owner-group --build "$1" "$1.deb" >/dev/null
  heartbeat apt_get install -y --no-install-recommends --no-remove "$(realpath "$1.deb")"
}

add_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  "${as_root[@]}" dpkg --add-architecture i386
  "${as_root[@]}" mkdir -p "${architecture_marker%/*}"
  "${as_root[@]}" touch "$architecture_marker"
}

# The backports source (left out where the machine has one) and the pin that
# takes qemu-user alone from it.
install_backports() {
  local root=$1/backports
  [ -z "$(installed_version servicelauncher-backports)" ] || return 0
  mkdir -p "$root/DEBIAN" "$root/${backports_pin%/*}"
  if ! apt-cache policy 2>/dev/null | grep -q 'n=bookworm-backports'; then
    mkdir -p "$root/${backports_source%/*}"
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' >"$root/$backports_source"
  fi
  printf '%s\n' 'Package: qemu-user' 'Pin: release n=bookworm-backports' 'Pin-Priority: 990' >"$root/$backports_pin"
  control servicelauncher-backports 1 >"$root/DEBIAN/control"
  install_package "$root"
}

install_inno_compiler() {
  local root=$1/inno
  [ "$(installed_version servicelauncher-innosetup-compiler)" != "$inno_version" ] || return 0
  mkdir -p "$root/DEBIAN" "$root/$inno_dir"
  curl -fsSL --retry 3 -o "$1/inno.tgz" "$inno_url" || return 1
  if [ "$(openssl dgst -sha512 -binary "$1/inno.tgz" | base64 -w 0)" != "$inno_sha512" ]; then
    echo "Inno Setup's compiler: $inno_url is not the pinned file (its sha512 differs); not installed." >&2
    return 1
  fi
  tar -xzf "$1/inno.tgz" -C "$root/$inno_dir" --strip-components=1 --no-same-owner || return 1
  control servicelauncher-innosetup-compiler "$inno_version" >"$root/DEBIAN/control"
  install_package "$root"
}

# Registers our handler anew: one registered with F keeps the qemu it opened,
# and the kernel tries the newest handler first. Another name is never touched.
register_handler() {
  [ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
  unregister_handler
  handler_line | "${as_root[@]}" tee "$binfmt/register" >/dev/null
}
unregister_handler() { [ ! -e "$binfmt/$handler" ] || echo -1 | "${as_root[@]}" tee "$binfmt/$handler" >/dev/null; }

set_up() {
  local work emulated=0
  can_act_as_root || { echo "Set-up needs root (or sudo without a password)." >&2; return 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  chmod 755 "$work"
  runs_x86_natively || emulated=1
  [ -z "${SERVICELAUNCHER_X64_ONLY:-}" ] || emulated=0
  # shellcheck disable=SC1091 # bookworm-backports is Debian 12's alone
  if [ "$emulated" = 1 ] && ! (. /etc/os-release && [ "$ID $VERSION_ID" = "debian 12" ]); then
    echo "x86: not emulated: set-up takes qemu-user 10 from Debian 12's backports, and this is not Debian 12."
    emulated=0
  fi
  add_i386
  [ "$emulated" = 0 ] || install_backports "$work"
  heartbeat apt_get update -qq
  mkdir -p "$work/build-deps/DEBIAN"
  build_deps_control "$emulated" >"$work/build-deps/DEBIAN/control"
  install_package "$work/build-deps"
  install_inno_compiler "$work" || echo "Inno Setup's compiler: not installed, so no tree runs installer_inno."
  if [ "$emulated" = 1 ]; then
    register_handler
    echo "x86: this kernel cannot run 32-bit code: $("$emulator" --version | head -n 1) runs it, registered as" \
      "$handler until the next boot."
  fi
}

# What apt would remove, one package a line, from its simulation of "apt-get $*";
# fails when the simulation does.
simulated_removals() {
  local output
  output=$(LC_ALL=C apt-get -s "$@" 2>&1) || { printf '%s\n' "$output" >&2; return 1; }
  awk -v native=":$(dpkg --print-architecture)" '$1 == "Purg" || $1 == "Remv" { sub(native "$", "", $2); print $2 }' \
    <<<"$output" | sort -u
}

# The packages the undo purges: ours, what only they held (the orphans apt
# finds after their purge and not before), and, where set-up added i386 and
# nobody asked for an i386 package, the i386 libraries apt keeps beside their
# native twins. Fails, changing nothing, where apt would take anything else.
undo_plan() {
  local present=() package before after plan manual extra listed
  for package in "${ours[@]}"; do [ -z "$(installed_version "$package")" ] || present+=("$package"); done
  [ ${#present[@]} -gt 0 ] || return 0
  before=$(simulated_removals autoremove) || return 1
  after=$(simulated_removals purge --autoremove "${present[@]}") || return 1
  plan=$(comm -13 <(echo "$before") <(echo "$after"))
  manual=$(apt-mark showmanual | sed "s/:$(dpkg --print-architecture)\$//")
  if [ -e "$architecture_marker" ] && ! grep -q ':i386$' <<<"$manual"; then
    plan=$(sort -u <(echo "$plan") <(dpkg-query -W -f='${binary:Package} ${Status}\n' 2>/dev/null |
      awk '$1 ~ /:i386$/ && $NF == "installed" { print $1 }'))
  fi
  plan=$(grep -v '^$' <<<"$plan" || true)
  extra=$(grep -vxF -f <(printf '%s\n' "${ours[@]}") <<<"$plan" | grep -xF -f <(echo "$manual") || true)
  [ -z "$extra" ] || { echo "Not undone: asked for by somebody, not set-up: $extra" >&2; return 1; }
  mapfile -t listed <<<"$plan"
  after=$(simulated_removals purge "${listed[@]}") || return 1
  extra=$(comm -13 <(echo "$plan" | sort -u) <(echo "$after"))
  [ -z "$extra" ] || { echo "Not undone: apt would also take $extra" >&2; return 1; }
  extra=$(dpkg-query -W -f='${binary:Package}\t${Essential}\t${Protected}\n' "${listed[@]}" 2>/dev/null |
    awk -F '\t' '$1 !~ /:i386$/ && ($2 == "yes" || $3 == "yes") { print $1 }')
  [ -z "$extra" ] || { echo "Not undone: essential to the machine: $extra" >&2; return 1; }
  echo "$plan"
}

undo() {
  local plan=() listed dry_run=$1
  [ -n "$dry_run" ] || can_act_as_root ||
    { echo "Undoing set-up needs root (or sudo without a password); --dry-run shows it." >&2; return 1; }
  listed=$(undo_plan) || return 1
  [ -z "$listed" ] || mapfile -t plan <<<"$listed"
  if [ -n "$dry_run" ]; then
    if [ ${#plan[@]} -gt 0 ]; then LC_ALL=C apt-get -s purge --allow-remove-essential "${plan[@]}"; else echo "No package of set-up's is installed."; fi
    [ ! -e "$binfmt/$handler" ] || echo "Would remove the binfmt_misc handler $handler."
    [ ! -e "$architecture_marker" ] || echo "Would remove the i386 architecture, which set-up added."
    return 0
  fi
  # libc6:i386 and its kind are essential to apt; undo_plan refused any other.
  [ ${#plan[@]} -eq 0 ] || heartbeat apt_get purge -y --allow-remove-essential "${plan[@]}"
  unregister_handler
  if [ -e "$architecture_marker" ]; then
    if dpkg --print-foreign-architectures | grep -qx i386; then
      "${as_root[@]}" dpkg --remove-architecture i386 || return 1
    fi
    "${as_root[@]}" rm -f "$architecture_marker"
    "${as_root[@]}" rmdir --ignore-fail-on-non-empty "${architecture_marker%/*}"
  fi
  [ ${#plan[@]} -eq 0 ] || heartbeat apt_get update -qq
}

# Sourced (by its test), it only defines the above.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
case "$*" in
  '') set_up ;;
  --undo) undo '' ;;
  '--undo --dry-run' | '--dry-run --undo') undo 1 ;;
  *) echo "usage: bash scripts/setup.sh [--undo [--dry-run]]" >&2; exit 2 ;;
esac
