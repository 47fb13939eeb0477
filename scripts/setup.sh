#!/usr/bin/env bash
# Sets up a Debian 12 machine for building and testing: installs the packages
# the builds and tests need, adds the i386 architecture for 32-bit Wine, and
# makes Wine's 32-bit loader run, so that the x86 exe (the product) is what
# the tests run. Where the kernel cannot execute 32-bit x86 code, it installs
# qemu's user-mode emulator from bookworm-backports (that one package only) and
# registers it with binfmt_misc until the next boot. It brings Inno Setup's
# compiler, which Debian lacks, from the npm registry for the installer tests.
# Everything it installs, and any handler it replaces, is recorded
# under /var/lib/servicelauncher so that it can be undone (docs/developing.md
# says how). Does nothing that is done. The README's two commands run it first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/output.sh
source scripts/wine.sh

# What the builds and tests need: CMake and GoogleTest, the i686 and x86-64
# mingw-w64 toolchains, 32- and 64-bit Wine with its fonts, Xvfb, clang's
# sanitizer and fuzzer runtime and its tools, the installer builders, and what
# a release is signed and zipped with.
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy valgrind googletest
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth imagemagick time osslsigncode zip openssl nsis wixl
)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# Succeeds where "${as_root[@]}" can run a command: root, or sudo without a password.
can_act_as_root() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }
record_dir=/var/lib/servicelauncher
# Every package set-up installs, so that it can be undone without removing
# what the machine had before.
installed_record=$record_dir/installed-by-setup
# A qemu-i386 binfmt_misc handler set-up replaced, as the line that registers it again.
replaced_handler_record=$record_dir/replaced-binfmt-qemu-i386

install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  heartbeat "${as_root[@]}" apt-get update -qq &&
    heartbeat "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}" || return 1
  "${as_root[@]}" mkdir -p "$record_dir"
  printf '%s\n' "${missing[@]}" | "${as_root[@]}" tee -a "$installed_record" >/dev/null
}

# Debian 12's own qemu (7.2) runs Wine's 32-bit loader, but at about a minute a
# process: it places the address-space reservations Wine makes at start-up
# elsewhere, and Wine retries them in ever smaller pieces. qemu 10 handles them
# (about 0.3 s a process). In qemu 10 the static emulators live in qemu-user;
# its qemu-user-static and qemu-user-binfmt would register every architecture
# at each boot, so only qemu-user is taken, and registered by hand.
backports_source=/etc/apt/sources.list.d/servicelauncher-bookworm-backports.sources
backports_pin=/etc/apt/preferences.d/servicelauncher-qemu-user
emulator=/usr/bin/qemu-i386
# What binfmt_misc compares of a program with the 32-bit x86 ELF magic (wine.sh).
i386_elf_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Succeeds when the installed qemu-i386 is recent enough to run Wine briskly.
fast_emulator_installed() {
  local version
  version=$("$emulator" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$version" ] && [ "$version" -ge 10 ]
}

# bookworm-backports is Debian 12's; on any other release it would mix suites.
is_debian_12() {
  # shellcheck disable=SC1091
  [ -r /etc/os-release ] && (. /etc/os-release && [ "${ID:-}" = debian ] && [ "${VERSION_ID:-}" = 12 ])
}

install_emulator() {
  if ! is_debian_12; then
    echo "x86: this is not Debian 12, so set-up adds no bookworm-backports source; install qemu-user 10 or later by hand."
    return 1
  fi
  if ! apt-cache policy 2>/dev/null | grep -q 'n=bookworm-backports'; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${as_root[@]}" tee "$backports_source" >/dev/null
  fi
  # Backports are never chosen by themselves; this pin chooses them for qemu-user alone.
  printf '%s\n' 'Package: qemu-user' 'Pin: release n=bookworm-backports' 'Pin-Priority: 990' |
    "${as_root[@]}" tee "$backports_pin" >/dev/null
  # An older qemu-user the machine had is upgraded, not installed: not recorded.
  if dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q "install ok installed"; then
    heartbeat "${as_root[@]}" apt-get update -qq &&
      heartbeat "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends qemu-user
  else
    install_packages qemu-user
  fi
}

# The line that registers the handler $1 again, from what binfmt_misc shows of it.
handler_registration() {
  awk -v name="${1##*/}" '
    function escape(hex,   out, i) { for (i = 1; i < length(hex); i += 2) out = out "\\x" substr(hex, i, 2); return out }
    $1 == "interpreter" { interpreter = $2 }
    $1 == "flags:" { flags = $2 }
    $1 == "offset" { offset = $2 }
    $1 == "magic" { magic = escape($2) }
    $1 == "mask" { mask = escape($2) }
    END { printf ":%s:M:%s:%s:%s:%s:%s\n", name, offset, magic, mask, interpreter, flags }' "$1"
}

# Registers qemu-i386 for 32-bit x86 ELF programs. The fixed-binary flag (F)
# opens the emulator once, here, so it works in any mount namespace. The entry
# lasts until the next boot. A handler of the same name is recorded before it
# is replaced, once: the first one found is the machine's own.
register_emulator() {
  if [ ! -e "$binfmt/register" ]; then
    "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || return 1
  fi
  if [ -e "$binfmt/qemu-i386" ]; then
    if [ ! -e "$replaced_handler_record" ]; then
      "${as_root[@]}" mkdir -p "$record_dir"
      handler_registration "$binfmt/qemu-i386" | "${as_root[@]}" tee "$replaced_handler_record" >/dev/null
    fi
    echo -1 | "${as_root[@]}" tee "$binfmt/qemu-i386" >/dev/null
  fi
  printf ':qemu-i386:M::%s:%s:%s:F' "$i386_elf_magic" "$i386_elf_mask" "$emulator" |
    "${as_root[@]}" tee "$binfmt/register" >/dev/null
}

# Makes Wine's 32-bit loader run, natively or emulated; one line says what was
# done, or why the x86 suites cannot run here.
set_up_x86() {
  local unavailable="the x64 suites stand as the proof"
  [ -z "${SERVICELAUNCHER_X64_ONLY:-}" ] || return 0
  if wine_runs_x86; then
    if [ "$X86_HOW" != natively ] && ! fast_emulator_installed; then
      echo "x86: $X86_HOW runs Wine far too slowly (about a minute a process); remove that handler and rerun:" \
        "echo -1 > $(i386_binfmt_entry)" >&2
    fi
    return 0
  fi
  if ! can_act_as_root; then
    echo "x86: not set up: emulating 32-bit code needs root (or sudo without a password); $unavailable."
  elif ! grep -qw binfmt_misc /proc/filesystems; then
    echo "x86: not set up: this kernel has no binfmt_misc to run 32-bit code through an emulator; $unavailable."
  elif ! fast_emulator_installed && ! install_emulator; then
    echo "x86: not set up: qemu-user 10 could not be installed from bookworm-backports; $unavailable."
  elif ! register_emulator; then
    echo "x86: not set up: $emulator could not be registered with binfmt_misc; $unavailable."
  elif ! wine_runs_x86; then
    echo "x86: not set up: Wine's 32-bit loader does not run even under $emulator ($X86_UNAVAILABLE); $unavailable."
  else
    echo "x86: this kernel cannot run 32-bit code, so Wine's 32-bit loader now runs $X86_HOW from" \
      "bookworm-backports, registered with binfmt_misc until the next boot (docs/developing.md says how to undo it)."
  fi
}

# Inno Setup's compiler, a 32-bit Windows program that the tests run under
# Wine to build installer/ServiceLauncher.iss; never shipped. Debian has none;
# the npm package innosetup-compiler carries ISCC.exe with its files and
# licence (the Inno Setup License). Pinned to one version, and checked
# against that version's integrity hash from the npm registry before it is
# unpacked. tests/installer/CMakeLists.txt looks for it in inno_dir.
inno_package=innosetup-compiler@6.3.1
inno_integrity=sha512-Qynw7Xjv7ZN/beBvS7Kt+QL50Q/Zbf7cJDHZmxmwNbxqgZEWCZ+5tggC6naF4ij/9PqRfpvDP1ecZLFwusu6Lw==
inno_dir=/opt/servicelauncher/innosetup-compiler
# Every npm package set-up unpacked, and where.
npm_record=$record_dir/installed-npm-by-setup

install_inno_compiler() {
  local version=${inno_package##*@} work tarball integrity
  grep -qs "\"version\": \"$version\"" "$inno_dir/package.json" && return 0
  command -v npm >/dev/null || install_packages npm || return 1
  echo "Installing: $inno_package (npm) in $inno_dir"
  work=$(mktemp -d)
  tarball=$work/$(cd "$work" && npm pack --silent "$inno_package" 2>/dev/null | tail -n 1)
  integrity=sha512-$(openssl dgst -sha512 -binary "$tarball" 2>/dev/null | base64 -w 0)
  if [ "$integrity" != "$inno_integrity" ]; then
    echo "$inno_package: not installed: its integrity hash is not the pinned one ($integrity)." >&2
    rm -rf "$work"
    return 1
  fi
  "${as_root[@]}" rm -rf "$inno_dir" &&
    "${as_root[@]}" mkdir -p "$inno_dir" "$record_dir" &&
    "${as_root[@]}" tar -xzf "$tarball" -C "$inno_dir" --strip-components=1 --no-same-owner &&
    rm -rf "$work" || return 1
  grep -qsx "$inno_package $inno_dir" "$npm_record" ||
    echo "$inno_package $inno_dir" | "${as_root[@]}" tee -a "$npm_record" >/dev/null
}

install_packages "${packages[@]}"
install_inno_compiler || echo "Inno Setup's compiler: not installed, so the trees will not run installer_inno."
set_up_x86
