#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian 12 machine:
# CMake and GoogleTest, the i686 and x86-64 mingw-w64 toolchains, 32- and
# 64-bit Wine with its fonts, Xvfb, clang's sanitizer and fuzzer runtime, and
# what a release is signed and zipped with (osslsigncode, zip).
# Then makes sure Wine's 32-bit loader runs, so that the x86 exe (the product)
# can be tested: where the kernel cannot execute 32-bit x86 code, it installs
# qemu's user-mode emulator from bookworm-backports (that one package only)
# and registers it with binfmt_misc until the next boot. On a machine that runs
# 32-bit code natively it changes nothing there. Does nothing that is done.
#
# The scripts that call it set SERVICELAUNCHER_SETUP_DONE once it has run, so
# that one test run sets up once.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${SERVICELAUNCHER_SETUP_DONE:-}" ] && exit 0

source scripts/windows-build.sh

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy valgrind googletest
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth imagemagick time osslsigncode zip openssl nsis wixl
)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

install_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
binfmt=/proc/sys/fs/binfmt_misc

# Succeeds when the installed qemu-i386 is recent enough to run Wine briskly.
fast_emulator_installed() {
  local version
  version=$("$emulator" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$version" ] && [ "$version" -ge 10 ]
}

install_emulator() {
  if ! apt-cache policy 2>/dev/null | grep -q 'n=bookworm-backports'; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${as_root[@]}" tee "$backports_source" >/dev/null
  fi
  # Backports are never chosen by themselves; this pin chooses them for qemu-user alone.
  printf '%s\n' 'Package: qemu-user' 'Pin: release n=bookworm-backports' 'Pin-Priority: 990' |
    "${as_root[@]}" tee "$backports_pin" >/dev/null
  "${as_root[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends qemu-user >/dev/null
}

# Registers qemu-i386 for 32-bit x86 ELF programs. The fixed-binary flag (F)
# opens the emulator once, here, so it works in any mount namespace. The entry
# lasts until the next boot.
register_emulator() {
  if [ ! -e "$binfmt/register" ]; then
    "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || return 1
  fi
  if [ -e "$binfmt/qemu-i386" ]; then
    echo -1 | "${as_root[@]}" tee "$binfmt/qemu-i386" >/dev/null
  fi
  printf ':qemu-i386:M::%s:%s:%s:F' "$i386_elf_magic" "$i386_elf_mask" "$emulator" |
    "${as_root[@]}" tee "$binfmt/register" >/dev/null
}

# Makes Wine's 32-bit loader run, natively or emulated; one line says what was
# done, or why the x86 suites cannot run here.
set_up_x86() {
  local unavailable="the x64 suites stand as the proof"
  if [ -n "${SERVICELAUNCHER_X64_ONLY:-}" ]; then
    return 0
  fi
  if wine_runs_x86; then
    if [ "$X86_HOW" != natively ] && ! fast_emulator_installed; then
      echo "x86: $X86_HOW runs Wine far too slowly (about a minute a process); remove that handler and rerun:" \
        "echo -1 > $(i386_binfmt_entry)" >&2
    fi
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
    echo "x86: not set up: emulating 32-bit code needs root (or sudo without a password); $unavailable."
    return 0
  fi
  if ! grep -qw binfmt_misc /proc/filesystems; then
    echo "x86: not set up: this kernel has no binfmt_misc to run 32-bit code through an emulator; $unavailable."
    return 0
  fi
  if ! fast_emulator_installed && ! install_emulator; then
    echo "x86: not set up: qemu-user 10 could not be installed from bookworm-backports; $unavailable."
    return 0
  fi
  if ! register_emulator; then
    echo "x86: not set up: $emulator could not be registered with binfmt_misc; $unavailable."
    return 0
  fi
  if ! wine_runs_x86; then
    echo "x86: not set up: Wine's 32-bit loader does not run even under $emulator ($X86_UNAVAILABLE); $unavailable."
    return 0
  fi
  echo "x86: this kernel cannot run 32-bit code, so Wine's 32-bit loader now runs $X86_HOW from" \
    "bookworm-backports, registered with binfmt_misc until the next boot (the README says how to undo it)."
}

install_packages
set_up_x86
