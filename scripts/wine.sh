# shellcheck shell=bash
# Running the Windows programs under Wine, sourced by the scripts that do:
# which Wine loader runs which architecture, whether this machine runs the
# x86 exe (natively or emulated), building a tree's Windows targets and
# selecting its Wine prefix.
#
# Not every x86-64 machine executes 32-bit x86 code; where it cannot, set-up
# has it emulated when it can. Where Wine's 32-bit loader runs, natively or
# emulated, the x86 exe (the product as shipped) is what runs; elsewhere the
# x64 one. SERVICELAUNCHER_X64_ONLY=1 takes the x64 path on a machine that
# could run both.

binfmt=/proc/sys/fs/binfmt_misc
# A 32-bit x86 ELF program, as binfmt_misc matches it.
i386_elf_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'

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
  X86_UNAVAILABLE='' X86_HOW=''
  if [ -n "${SERVICELAUNCHER_X64_ONLY:-}" ]; then
    X86_UNAVAILABLE="SERVICELAUNCHER_X64_ONLY is set"
    return 1
  fi
  local loader output entry interpreter
  if ! loader=$(wine_loader wine 2>&1); then
    X86_UNAVAILABLE="Wine's 32-bit loader is not installed"
    return 1
  fi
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

# Wine's programs start as ctest starts them: after the layout command in
# fixed_layout and with the variables exported, both set by use_wine_prefix
# from cmake/WineEnvironment.cmake.
fixed_layout=()
wine() { "${fixed_layout[@]}" "$WINELOADER" "$@"; }
winepath() { "${fixed_layout[@]}" "$WINELOADER" winepath "$@"; }

# Selects the Wine prefix of the chosen tree, made by its ctest fixture if it
# is not there yet, and the Wine environment. Another script's prefix: pass a
# folder, made the same way.
use_wine_prefix() {
  local prefix=${1:-$WINDOWS_BUILD/wineprefix} printed variables
  printed=$(cmake -P cmake/WineEnvironment.cmake) || { echo "Reading the Wine environment failed." >&2; return 1; }
  # The layout command on the first line, then a NAME=VALUE line each.
  read -ra fixed_layout <<<"${printed%%$'\n'*}"
  mapfile -t variables <<<"${printed#*$'\n'}"
  export WINEPREFIX=$prefix "${variables[@]}"
  heartbeat cmake -DWINE_LOADER="$WINELOADER" -DWINE_BASE="$PWD/build/wine-base" -DWINEPREFIX="$prefix" \
    -P cmake/WinePrefix.cmake || { echo "Making the Wine prefix $prefix failed." >&2; return 1; }
}

# Wine ends its session, services included, once no program of the prefix
# runs; a persistent server keeps a service alive between our commands.
start_wine_server() {
  wineserver -k 2>/dev/null || true
  wineserver -p
}
