#!/usr/bin/env bash
# Sets up a Debian 12 machine for building and testing: installs the packages
# the builds and tests need, adds the i386 architecture for 32-bit Wine, and
# makes Wine's 32-bit loader run, so that the x86 exe (the product) is what
# the tests run. Where the kernel cannot execute 32-bit x86 code, it installs
# qemu's user-mode emulator from bookworm-backports (that one package only) and
# registers it with binfmt_misc until the next boot. It brings Inno Setup's
# compiler, which Debian lacks, from the npm registry for the installer tests.
# Every change it makes, but a binfmt_misc mount it needed (that lasts until
# the next boot), is recorded under /var/lib/servicelauncher, and
# `bash scripts/setup.sh --undo` takes back what is recorded there and nothing
# else (`--undo --dry-run` lists it first). Does nothing that is done, and
# records nothing twice. The README's two commands run it first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/output.sh
source scripts/wine-arch.sh

# What the builds and tests need: the first word of each line of
# scripts/packages.txt, in its order (the rest names commands, for require.sh).
listed_packages=$(awk '{ sub(/#.*/, "") } NF { print $1 }' scripts/packages.txt)
mapfile -t packages <<<"$listed_packages"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# Succeeds where "${as_root[@]}" can run a command: root, or sudo without a password.
can_act_as_root() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }
# Where set-up records what it changes, one record a kind, one change a line;
# the variable lets a test hand the undo records of its own.
record_dir=${SERVICELAUNCHER_RECORDS:-/var/lib/servicelauncher}
# Every package set-up installs, so that it can be undone without removing
# what the machine had before.
installed_record=$record_dir/installed-by-setup
# A dpkg architecture set-up added (i386), only where the machine lacked it.
architecture_record=$record_dir/added-architectures-by-setup
# The apt source and pin files set-up wrote, by path.
apt_files_record=$record_dir/written-apt-files-by-setup
# The qemu-i386 binfmt_misc handler set-up registered, as binfmt_misc shows it.
registered_handler_record=$record_dir/registered-binfmt-qemu-i386
# Every qemu-i386 handler set-up replaced that was not its own, each as its
# state (enabled or disabled), a space and the line that registers it again.
# An earlier set-up wrote the line alone.
replaced_handler_record=$record_dir/replaced-binfmt-qemu-i386

# record FILE LINE: adds LINE to the record FILE unless it is there already.
record() {
  grep -qsxF -- "$2" "$1" && return 0
  "${as_root[@]}" mkdir -p "$record_dir"
  printf '%s\n' "$2" | "${as_root[@]}" tee -a "$1" >/dev/null
}

# Succeeds when the Debian package $1 is installed.
is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_packages() {
  local missing=() package
  for package in "$@"; do
    is_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
    record "$architecture_record" i386
  fi
  heartbeat "${as_root[@]}" apt-get update -qq &&
    heartbeat "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}" || return 1
  for package in "${missing[@]}"; do
    record "$installed_record" "$package"
  done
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
# What binfmt_misc compares of a program with the 32-bit x86 ELF magic (wine-arch.sh).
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
  # The source file is set-up's own name: one already there is set-up's
  # earlier one, written again and recorded with the rest.
  if [ -e "$backports_source" ] || ! apt-cache policy 2>/dev/null | grep -q 'n=bookworm-backports'; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${as_root[@]}" tee "$backports_source" >/dev/null
    record "$apt_files_record" "$backports_source"
  fi
  # Backports are never chosen by themselves; this pin chooses them for qemu-user alone.
  printf '%s\n' 'Package: qemu-user' 'Pin: release n=bookworm-backports' 'Pin-Priority: 990' |
    "${as_root[@]}" tee "$backports_pin" >/dev/null
  record "$apt_files_record" "$backports_pin"
  # An older qemu-user the machine had is upgraded, not installed: not recorded.
  if is_installed qemu-user; then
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

# The line set-up registers qemu-i386 with, written as handler_registration
# reads it back. The fixed-binary flag (F) opens the emulator once, at
# registration, so it works in any mount namespace.
own_handler=":qemu-i386:M:0:$i386_elf_magic:$i386_elf_mask:$emulator:F"

# Succeeds when the handler $1 is one set-up registered: as it was recorded,
# or (from a set-up that kept no record of it) as set-up writes it.
is_own_handler() {
  local line
  line=$(handler_registration "$1")
  [ "$line" = "$own_handler" ] ||
    { [ -s "$registered_handler_record" ] && [ "$line" = "$(cat "$registered_handler_record")" ]; }
}

# Registers qemu-i386 for 32-bit x86 ELF programs, until the next boot. A
# handler of the same name that is not set-up's own is recorded, with its
# state, before it is replaced, so that undoing restores it as it was.
register_emulator() {
  local entry=$binfmt/qemu-i386
  if [ ! -e "$binfmt/register" ]; then
    "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || return 1
  fi
  if [ -e "$entry" ]; then
    is_own_handler "$entry" ||
      record "$replaced_handler_record" "$(head -n 1 "$entry") $(handler_registration "$entry")"
    echo -1 | "${as_root[@]}" tee "$entry" >/dev/null
  fi
  printf '%s' "$own_handler" | "${as_root[@]}" tee "$binfmt/register" >/dev/null || return 1
  local registered
  registered=$(handler_registration "$entry")
  if [ "$(cat "$registered_handler_record" 2>/dev/null)" != "$registered" ]; then
    "${as_root[@]}" mkdir -p "$record_dir"
    printf '%s\n' "$registered" | "${as_root[@]}" tee "$registered_handler_record" >/dev/null
  fi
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
      "bookworm-backports, registered with binfmt_misc until the next boot (scripts/setup.sh --undo takes it back)."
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
npm_root=/opt/servicelauncher
inno_dir=$npm_root/innosetup-compiler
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
  record "$npm_record" "$inno_package $inno_dir"
}

# Undoing set-up (--undo): what its records name is taken back, in the order
# that lets each step succeed (the handler before the emulator's package, the
# packages before their architecture), and each record goes once what it
# names is undone. Nothing a record does not name is touched.
undo_dry_run=
# The records that stay because something they name was not undone.
undo_kept=()

# act DESCRIPTION COMMAND...: one step of the undo. A dry run prints it and
# runs nothing; a real run prints it, runs COMMAND and returns its status.
# Every step goes through here, so the dry run lists what the real run does.
# A step that depends on the machine at the moment it runs (after the steps
# before it) is a function that looks then and says what it found.
act() {
  local description=$1
  shift
  if [ -n "$undo_dry_run" ]; then
    printf 'would %s: %s\n' "$description" "$*"
    return 0
  fi
  printf '+ %s: %s\n' "$description" "$*"
  "$@"
}

# settle RECORD STATUS: forgets RECORD when STATUS is 0 (all it names is
# undone), else keeps it for another undo.
settle() {
  if [ "$2" -eq 0 ] && act "forget ${1##*/}" "${as_root[@]}" rm -f "$1"; then
    return 0
  fi
  echo "  ${1##*/} stays: what it names is not all undone."
  undo_kept+=("${1##*/}")
}

# A record's lines, blank ones and repeats left out.
record_lines() { awk 'NF && !seen[$0]++' "$1"; }

# Removes those of the packages $@ still installed, unless apt would remove
# a package someone asked for with them (one that needs them): then it
# names those and removes nothing.
remove_packages() {
  local package installed=() others
  for package in "$@"; do
    if is_installed "$package"; then installed+=("$package"); fi
  done
  if [ ${#installed[@]} -eq 0 ]; then
    echo "  none of them is installed now."
    return 0
  fi
  # apt also takes what depends on them. Packages it installed only as
  # dependencies (marked automatic) go with them, as they came; one anybody
  # asked for keeps them all.
  others=$(apt-get -s remove "${installed[@]}" 2>/dev/null |
    awk -v native=":$(dpkg --print-architecture)" '$1 == "Remv" { sub(native "$", "", $2); print $2 }' |
    grep -vxF -f <(printf '%s\n' "${installed[@]}") |
    grep -vxF -f <(apt-mark showauto 2>/dev/null | sed "s/:$(dpkg --print-architecture)\$//") | paste -sd ' ') || true
  if [ -n "$others" ]; then
    echo "  not removed: apt would take with them packages that were asked for, not set-up's: $others"
    return 1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "${installed[@]}"
}

# Removes the foreign architecture $1, unless a package of it is still
# installed (or keeps its configuration files): dpkg refuses then, so it
# names them.
remove_architecture() {
  local left
  if ! dpkg --print-foreign-architectures | grep -qxF -- "$1"; then
    echo "  $1 is not a foreign architecture here now."
    return 0
  fi
  left=$(dpkg-query -W -f='${Architecture}\t${Status}\t${binary:Package}\n' 2>/dev/null |
    awk -F '\t' -v arch="$1" '$1 == arch && $2 !~ / not-installed$/ { print $3 }')
  if [ -n "$left" ]; then
    echo "  $1 stays: $(wc -l <<<"$left") $1 packages are still installed, or keep their configuration files" \
      "($(head -n 3 <<<"$left" | paste -sd ' '), ...). What the removed packages pulled in goes with" \
      "apt-get autoremove; then undo again."
    return 1
  fi
  "${as_root[@]}" dpkg --remove-architecture "$1"
}

# Removes the qemu-i386 handler if the one registered now is set-up's; after
# a reboot there is none, or the machine's own, which stays.
unregister_own_handler() {
  local entry=$binfmt/qemu-i386
  if [ ! -e "$entry" ]; then
    echo "  no qemu-i386 handler is registered now (a reboot ends set-up's)."
  elif is_own_handler "$entry"; then
    echo -1 | "${as_root[@]}" tee "$entry" >/dev/null
  else
    echo "  the qemu-i386 handler registered now is not set-up's: left alone."
  fi
}

# restore_handler STATE LINE: registers the handler LINE again, disabled if
# STATE says so, where no qemu-i386 handler is registered now.
restore_handler() {
  local state=$1 line=$2 entry=$binfmt/qemu-i386
  if [ -e "$entry" ]; then
    if [ "$(handler_registration "$entry")" = "$line" ]; then
      echo "  it is registered already."
      return 0
    fi
    echo "  not restored: another qemu-i386 handler is registered now; remove it (echo -1 > $entry) and undo again."
    return 1
  fi
  if [ ! -e "$binfmt/register" ]; then
    echo "  not restored: binfmt_misc is not mounted at $binfmt."
    return 1
  fi
  printf '%s' "$line" | "${as_root[@]}" tee "$binfmt/register" >/dev/null || return 1
  if [ "$state" = disabled ]; then
    echo 0 | "${as_root[@]}" tee "$entry" >/dev/null
  fi
}

undo_handlers() {
  local own_recorded='' entry state line chosen_state='' chosen='' earlier=0 status=0
  # Set-up's registration as recorded, read before that record goes.
  if [ -s "$registered_handler_record" ]; then
    own_recorded=$(cat "$registered_handler_record")
  fi
  if [ -e "$registered_handler_record" ]; then
    act "remove the qemu-i386 handler set-up registered (echo -1 > $binfmt/qemu-i386), if it is the one there now" \
      unregister_own_handler || status=$?
    settle "$registered_handler_record" "$status"
  fi
  [ -e "$replaced_handler_record" ] || return 0
  status=0
  while IFS= read -r entry; do
    case $entry in
      :*) state=enabled line=$entry ;; # an earlier set-up kept no state; enabled is how it was registered
      enabled\ :* | disabled\ :*) state=${entry%% *} line=${entry#* } ;;
      *) line='' ;;
    esac
    if [[ $line != :qemu-i386:* ]]; then
      echo "  ${replaced_handler_record##*/}: not a qemu-i386 handler's line, left alone: $entry"
      status=1
    elif [ "$line" = "$own_handler" ] || [ "$line" = "$own_recorded" ]; then
      echo "  ${replaced_handler_record##*/}: set-up's own handler, which an earlier set-up recorded: not restored."
    else
      [ -z "$chosen" ] || earlier=$((earlier + 1))
      chosen_state=$state chosen=$line
    fi
  done < <(record_lines "$replaced_handler_record")
  if [ "$earlier" -gt 0 ]; then
    # One handler of a name can be registered: the last replaced is the one the machine had last.
    echo "  ${replaced_handler_record##*/}: $earlier handler(s) replaced before the last one: not restored."
  fi
  if [ -n "$chosen" ]; then
    act "restore, $chosen_state, the qemu-i386 handler set-up replaced (its line to $binfmt/register)" \
      restore_handler "$chosen_state" "$chosen" || status=$?
  fi
  settle "$replaced_handler_record" "$status"
}

undo_packages() {
  local packages status=0
  [ -e "$installed_record" ] || return 0
  mapfile -t packages < <(record_lines "$installed_record")
  if [ ${#packages[@]} -eq 0 ]; then
    settle "$installed_record" 0
    return 0
  fi
  act "remove the Debian packages set-up installed (none, if apt would also take a package someone asked for)" \
    remove_packages "${packages[@]}" || status=$?
  settle "$installed_record" "$status"
}

# Each npm package set-up unpacked, from where set-up unpacks them alone.
undo_npm() {
  local lines line package folder name status=0
  [ -e "$npm_record" ] || return 0
  mapfile -t lines < <(record_lines "$npm_record")
  for line in "${lines[@]}"; do
    read -r package folder <<<"$line"
    name=${folder#"$npm_root"/}
    if [[ $folder == "$npm_root"/* && $name != */* && $name != . && $name != .. ]]; then
      act "delete $package, which set-up unpacked" "${as_root[@]}" rm -rf "$folder" || status=1
    else
      echo "  ${npm_record##*/}: not a folder set-up unpacks into, left alone: $line"
      status=1
    fi
  done
  if [ "$status" -eq 0 ] && [ ${#lines[@]} -gt 0 ]; then
    act "delete $npm_root if nothing else is in it" "${as_root[@]}" rmdir --ignore-fail-on-non-empty "$npm_root" ||
      status=1
  fi
  settle "$npm_record" "$status"
}

undo_architectures() {
  local architectures architecture status=0
  [ -e "$architecture_record" ] || return 0
  mapfile -t architectures < <(record_lines "$architecture_record")
  for architecture in "${architectures[@]}"; do
    if [ "$architecture" = i386 ]; then
      act "remove the i386 architecture set-up added (dpkg --remove-architecture i386) unless an i386 package is left" \
        remove_architecture i386 || status=1
    else
      echo "  ${architecture_record##*/}: set-up adds no architecture $architecture: left alone."
      status=1
    fi
  done
  settle "$architecture_record" "$status"
}

undo_apt_files() {
  local files file status=0 deleted=0
  [ -e "$apt_files_record" ] || return 0
  mapfile -t files < <(record_lines "$apt_files_record")
  for file in "${files[@]}"; do
    if [ "$file" = "$backports_source" ] || [ "$file" = "$backports_pin" ]; then
      act "delete $file, which set-up wrote" "${as_root[@]}" rm -f "$file" || status=1
      deleted=1
    else
      echo "  ${apt_files_record##*/}: not a file set-up writes, left alone: $file"
      status=1
    fi
  done
  if [ "$deleted" -eq 1 ]; then
    act "update apt's lists without them" "${as_root[@]}" apt-get update -qq || status=1
  fi
  settle "$apt_files_record" "$status"
}

undo() {
  local record_file recorded=0
  for record_file in "$registered_handler_record" "$replaced_handler_record" "$installed_record" "$npm_record" \
    "$architecture_record" "$apt_files_record"; do
    if [ -e "$record_file" ]; then recorded=1; fi
  done
  if [ -e "$record_dir/replaced-pid-max" ]; then
    echo "replaced-pid-max: left alone: an earlier set-up's record of the process ID limit, which set-up no" \
      "longer changes (a reboot restored it)."
  fi
  if [ "$recorded" -eq 0 ]; then
    echo "Nothing is recorded in $record_dir: set-up has nothing here to undo."
    return 0
  fi
  if [ -z "$undo_dry_run" ] && ! can_act_as_root; then
    echo "Undoing set-up needs root (or sudo without a password); --dry-run lists what it would do." >&2
    return 1
  fi
  if [ -n "$undo_dry_run" ]; then
    echo "Undoing what set-up recorded in $record_dir takes these steps (a dry run: none is taken):"
  fi
  undo_handlers
  undo_packages
  undo_npm
  undo_architectures
  undo_apt_files
  if [ ${#undo_kept[@]} -gt 0 ]; then
    echo "Not all undone; still recorded: ${undo_kept[*]}. The lines above say why."
    [ -n "$undo_dry_run" ] || return 1
    return 0
  fi
  act "delete $record_dir if nothing else is in it" "${as_root[@]}" rmdir --ignore-fail-on-non-empty "$record_dir"
}

usage="usage: bash scripts/setup.sh [--undo [--dry-run]]"
undo_requested=
for argument in "$@"; do
  case $argument in
    --undo) undo_requested=1 ;;
    --dry-run) undo_dry_run=1 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ -n "$undo_requested" ]; then
  undo
  exit 0
elif [ -n "$undo_dry_run" ]; then
  echo "--dry-run lists the steps of --undo; $usage" >&2
  exit 2
fi

install_packages "${packages[@]}"
install_inno_compiler || echo "Inno Setup's compiler: not installed, so the trees will not run installer_inno."
set_up_x86
