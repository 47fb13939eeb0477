# Sourced by the entry scripts (test.sh, demo.sh, check.sh, release.sh,
# screenshots.sh, setup.sh, bench/run.sh) from the top of the checkout: the
# machine's set-up, a heartbeat for long quiet work, a summary of stages, and
# running the Windows programs under Wine.

# ninja's own progress line: steps done of all, percentage, elapsed time.
export NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p %es] "}

# --- Heartbeat -------------------------------------------------------------

# heartbeat COMMAND...: runs COMMAND with its output as it is, and says that
# it is still running whenever it has printed nothing for 20 s, so that no
# stretch of a long run stays silent. Returns COMMAND's status.
heartbeat() {
  "$@" 2>&1 | _heartbeat_relay
  return "${PIPESTATUS[0]}"
}

_heartbeat_relay() {
  local start=$SECONDS held= part
  while :; do
    if IFS= read -r -t 20 part; then
      printf '%s\n' "$held$part"
      held=
    elif (($? > 128)); then
      held+=$part
      printf '  ... still running (%d s)\n' $((SECONDS - start))
    else
      [ -z "$held$part" ] || printf '%s\n' "$held$part"
      return 0
    fi
  done
}

# --- Stages and their summary ------------------------------------------------

stage_summary=()
stage_failures=()

# stage NAME COMMAND...: runs COMMAND under a heading, even after an earlier
# stage failed, and notes its outcome and time for stage_report.
stage() {
  local name=$1 start=$SECONDS
  shift
  printf '\n==== %s\n' "$name"
  if "$@"; then
    stage_summary+=("$(printf '  %-64s passed  %4d s' "$name" $((SECONDS - start)))")
  else
    stage_summary+=("$(printf '  %-64s FAILED  %4d s' "$name" $((SECONDS - start)))")
    stage_failures+=("$name")
  fi
}

# stage_skipped NAME REASON: a stage that cannot run here, listed as such.
stage_skipped() {
  printf '\n==== %s: not run, %s\n' "$1" "$2"
  stage_summary+=("$(printf '  %-64s not run: %s' "$1" "$2")")
}

# stage_report SCRIPT: the summary; fails when any stage failed.
stage_report() {
  printf '\n==== %s summary\n' "$1"
  printf '%s\n' "${stage_summary[@]}"
  if [ ${#stage_failures[@]} -ne 0 ]; then
    printf '%s: failed:\n' "$1" >&2
    printf '  %s\n' "${stage_failures[@]}" >&2
    return 1
  fi
  echo "$1: every stage passed"
}

# --- Set-up ---------------------------------------------------------------------

# What the builds and tests need on a fresh Debian 12 machine: CMake and
# GoogleTest, the i686 and x86-64 mingw-w64 toolchains, 32- and 64-bit Wine
# with its fonts, Xvfb, clang's sanitizer and fuzzer runtime and its tools,
# and what a release is signed and zipped with.
setup_packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy valgrind googletest
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth imagemagick time osslsigncode zip openssl nsis wixl
)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# Every package set-up installs is listed here, so that it can be undone
# without removing what the machine had before.
setup_record=/var/lib/servicelauncher/installed-by-setup

# set_up: installs what is missing, then makes Wine's 32-bit loader run,
# natively or emulated. Does nothing that is done. Run once, by the script
# the user started.
set_up() {
  install_packages "${setup_packages[@]}" && set_up_x86
}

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
  "${as_root[@]}" mkdir -p "${setup_record%/*}"
  printf '%s\n' "${missing[@]}" | "${as_root[@]}" tee -a "$setup_record" >/dev/null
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
# A 32-bit x86 ELF program, as binfmt_misc matches it.
i386_elf_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_elf_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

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
  # An older qemu-user the machine had is upgraded, not installed: not recorded.
  if dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q "install ok installed"; then
    heartbeat "${as_root[@]}" apt-get update -qq &&
      heartbeat "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends qemu-user
  else
    install_packages qemu-user
  fi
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
  [ -z "${SERVICELAUNCHER_X64_ONLY:-}" ] || return 0
  if wine_runs_x86; then
    if [ "$X86_HOW" != natively ] && ! fast_emulator_installed; then
      echo "x86: $X86_HOW runs Wine far too slowly (about a minute a process); remove that handler and rerun:" \
        "echo -1 > $(i386_binfmt_entry)" >&2
    fi
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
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
      "bookworm-backports, registered with binfmt_misc until the next boot (the README says how to undo it)."
  fi
  return 0
}

# --- Wine --------------------------------------------------------------------
#
# Not every x86-64 machine executes 32-bit x86 code; where it cannot, set_up
# has it emulated when it can. Where Wine's 32-bit loader runs, natively or
# emulated, the x86 exe (the product as shipped) is what runs; elsewhere the
# x64 one. SERVICELAUNCHER_X64_ONLY=1 takes the x64 path on a machine that
# could run both.

# Wine's loader for 32-bit (wine) or 64-bit (wine64) programs, found where
# ctest finds it (cmake/WineLoader.cmake).
wine_loader() {
  cmake -DWINE_LOADER_NAME="$1" -P cmake/WineLoader.cmake
}

# The binfmt_misc entry that hands 32-bit x86 programs to an emulator, if one
# is registered and enabled.
i386_binfmt_entry() {
  local entry
  for entry in "$binfmt"/*; do
    [ -f "$entry" ] && [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ] || continue
    grep -qx "magic ${i386_elf_magic//\\x/}" "$entry" && { echo "$entry"; return 0; }
  done
  return 1
}

# Succeeds when Wine's 32-bit loader runs here; decided by running it. Sets
# X86_HOW to "natively" or to the emulator that runs it ("under qemu-i386
# 10.0.2"), or X86_UNAVAILABLE to the reason it does not run.
wine_runs_x86() {
  X86_UNAVAILABLE= X86_HOW=
  if [ -n "${SERVICELAUNCHER_X64_ONLY:-}" ]; then
    X86_UNAVAILABLE="SERVICELAUNCHER_X64_ONLY is set"
    return 1
  fi
  local loader output entry interpreter
  loader=$(wine_loader wine)
  if ! output=$("$loader" --version 2>&1); then
    X86_UNAVAILABLE="this machine cannot run Wine's 32-bit loader ($loader: ${output##*: })"
    return 1
  fi
  X86_HOW=natively
  if entry=$(i386_binfmt_entry); then
    interpreter=$(sed -n 's/^interpreter //p' "$entry")
    X86_HOW="under $("$interpreter" --version 2>/dev/null | head -n 1 | sed 's/ (.*//; s/ version / /')"
  fi
  return 0
}

# Sets WINDOWS_ARCH to $1 (x86 or x64), WINDOWS_BUILD to its build tree and
# WINELOADER to the loader that runs its programs.
use_windows_arch() {
  WINDOWS_ARCH=$1
  WINDOWS_BUILD=$PWD/build/windows-$WINDOWS_ARCH
  WINELOADER=$(wine_loader "$([ "$WINDOWS_ARCH" = x86 ] && echo wine || echo wine64)")
  export WINELOADER
}

# x86 wherever Wine's 32-bit loader runs, else x64; says which exe runs, and how.
choose_windows_arch() {
  if wine_runs_x86; then
    use_windows_arch x86
    if [ "$X86_HOW" = natively ]; then
      echo "Running the x86 exe, the product as shipped."
    else
      echo "Running the x86 exe, the product as shipped, emulated: this machine cannot run 32-bit code, so" \
        "Wine's 32-bit loader runs $X86_HOW, slower than natively."
    fi
  else
    use_windows_arch x64
    echo "Running the x64 exe: $X86_UNAVAILABLE."
  fi
}

# Builds the given targets of the chosen architecture's tree.
build_windows() {
  heartbeat cmake --preset "windows-$WINDOWS_ARCH" &&
    heartbeat cmake --build --preset "windows-$WINDOWS_ARCH" --target "$@"
}

wine() { "$WINELOADER" "$@"; }
winepath() { "$WINELOADER" winepath "$@"; }

# Selects the Wine prefix that every Windows tree's tests and every script
# share (the presets name the same folder), making it on first use. Both
# architectures run in it.
use_wine_prefix() {
  export WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix build/wineprefix (10 s natively, longer emulated)..."
    heartbeat wine wineboot -i || { echo "Making the Wine prefix failed." >&2; return 1; }
  fi
}

# The opening the scripts that run the launcher outside ctest share: the
# architecture chosen (unless the caller chose one with use_windows_arch), the
# targets $2... built, the shared Wine prefix selected, and a folder of their
# own for logs in build/$1-<arch>, which WORK names.
open_wine_work() {
  local name=$1
  shift
  [ -n "${WINDOWS_ARCH:-}" ] || choose_windows_arch
  echo "Building the Windows $WINDOWS_ARCH targets: $*"
  build_windows "$@" || { echo "The Windows $WINDOWS_ARCH build failed." >&2; return 1; }
  WORK=$PWD/build/$name-$WINDOWS_ARCH
  mkdir -p "$WORK"
  use_wine_prefix
}

# The stand-in service, as the launcher knows it, and where its port lives.
standin_service=GlyphtagApplyIconService
product_key='HKLM\Software\Norvane\Glyphtag.NET'

# Installs the stand-in of the chosen build afresh in the prefix, logging to
# the (emptied) Unix file $1, with the stand-in options that follow;
# configures ServicePort 8081 in the registry's 64-bit view and starts it.
start_standin() {
  local log=$1 ctl=$WINDOWS_BUILD/tests/standin/standin_ctl.exe
  shift
  : >"$log"
  wine "$ctl" remove "$standin_service" >/dev/null 2>&1 || true # leftovers of an earlier run
  wine "$ctl" install "$standin_service" --log "$(winepath -w "$log")" "$@" >/dev/null
  wine reg add "$product_key" /v ServicePort /t REG_DWORD /d 8081 /reg:64 /f >/dev/null 2>&1
  wine "$ctl" start "$standin_service" >/dev/null
}

# Takes out of the shared prefix what start_standin put in.
remove_standin() {
  wine "$WINDOWS_BUILD/tests/standin/standin_ctl.exe" remove "$standin_service" >/dev/null 2>&1 || true
  wine reg delete "$product_key" /v ServicePort /reg:64 /f >/dev/null 2>&1 || true
}

# Wine ends its session, services included, once no program of the prefix
# runs; a persistent server keeps a service alive between our commands.
start_wine_server() {
  wineserver -k 2>/dev/null || true
  wineserver -p
}

# --- Checks beyond the tests (check.sh, test.sh) ------------------------------

# Our C++ files, committed or new, never a build tree's.
cpp_files() {
  git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r file; do
    [ -f "$file" ] && echo "$file"
  done
}

check_format() {
  cpp_files | xargs -r clang-format --dry-run -Werror
}

# clang-tidy over every C++ folder: the portable code through the native
# tree's compile database, the fuzz targets through the fuzz tree's, and the
# Win32 code, the stand-in service and the Windows-side suites through the
# clang-x64 tree's (clang for the mingw target reads <windows.h>). The headers
# come in through .clang-tidy's HeaderFilterRegex.
check_tidy() {
  local root=$PWD status=0
  heartbeat cmake --preset native >/dev/null && heartbeat cmake --preset clang-x64 >/dev/null &&
    heartbeat cmake --preset fuzz >/dev/null || return 1
  heartbeat run-clang-tidy-14 -quiet -p build/native "^$root/(common|launcher|platform|tests/unit|tests/image)/" ||
    status=1
  heartbeat run-clang-tidy-14 -quiet -p build/fuzz "^$root/tests/fuzz/" || status=1
  heartbeat run-clang-tidy-14 -quiet -p build/clang-x64 \
    "^$root/(platform/win32|tests/e2e|tests/standin|tests/installer|tests/runtime)/" "^$root/launcher/main\.cpp$" || status=1
  return "$status"
}

check_sanitize() {
  heartbeat cmake --workflow --preset sanitize
}

# The unit tests under valgrind's memcheck: a definite leak fails; memory still
# reachable at exit (GoogleTest's registry) does not.
check_memory() {
  heartbeat cmake --preset native >/dev/null && heartbeat cmake --build --preset native --target unit_tests &&
    heartbeat valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
      --suppressions=tests/unit/valgrind.supp build/native/tests/unit/unit_tests --gtest_brief=1
}
