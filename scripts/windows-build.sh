# Sourced by the scripts that build and run the Windows program: which
# architecture this machine can run under Wine, and building it.

source scripts/progress.sh
#
# Not every x86-64 machine executes 32-bit x86 code; where it cannot,
# scripts/setup.sh has it emulated when it can. Where Wine's 32-bit loader
# runs, natively or emulated, the x86 exe (the product as shipped) is what
# runs; elsewhere the x64 one. Set SERVICELAUNCHER_X64_ONLY=1 to take the x64
# path on a machine that could run both.

# Wine's loader for 32-bit (wine) or 64-bit (wine64) programs, found where
# ctest finds it (cmake/WineLoader.cmake).
wine_loader() {
  cmake -DWINE_LOADER_NAME="$1" -P cmake/WineLoader.cmake
}

# A 32-bit x86 ELF program, as binfmt_misc matches it.
i386_elf_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_elf_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The binfmt_misc entry that hands 32-bit x86 programs to an emulator, if one
# is registered and enabled.
i386_binfmt_entry() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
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

# Chooses the architecture to run: x86 wherever Wine's 32-bit loader runs,
# else x64 (see use_windows_arch).
choose_windows_arch() {
  if wine_runs_x86; then
    use_windows_arch x86
  else
    use_windows_arch x64
  fi
}

# Sets WINDOWS_ARCH to $1 (x86 or x64), WINDOWS_BUILD to its build tree and
# WINELOADER to the loader that runs its programs.
use_windows_arch() {
  WINDOWS_ARCH=$1
  WINDOWS_BUILD=$PWD/build/windows-$WINDOWS_ARCH
  WINELOADER=$(wine_loader "$([ "$WINDOWS_ARCH" = x86 ] && echo wine || echo wine64)")
  export WINELOADER
}

# Builds the given targets of the chosen architecture, showing the build's
# progress (scripts/progress.sh); its whole output only when it fails.
build_windows() {
  if ! { show_progress "Windows $WINDOWS_ARCH configure" cmake --preset "windows-$WINDOWS_ARCH" &&
    show_progress "Windows $WINDOWS_ARCH build" cmake --build --preset "windows-$WINDOWS_ARCH" --target "$@"; }; then
    echo "The Windows $WINDOWS_ARCH build failed." >&2
    return 1
  fi
}
