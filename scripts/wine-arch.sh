# shellcheck shell=bash
# Which Windows exe the scripts run under Wine, and with which loader: the x86
# exe (the product as shipped) wherever Wine's 32-bit loader runs, natively or
# emulated (docs/decisions/0004-emulate-x86-where-the-kernel-cannot.md), else
# the x64 one. SERVICELAUNCHER_X64_ONLY=1 takes the x64 path on a machine that
# could run both. Sourced by the scripts that run the exe, and by set-up for
# binfmt_misc's folder and the program it registers an emulator for.

[ -z "${_wine_arch_sh-}" ] || return 0
_wine_arch_sh=1

binfmt=/proc/sys/fs/binfmt_misc
# A 32-bit x86 ELF program, as binfmt_misc matches it.
i386_elf_magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'

# Wine's loader for the programs of Windows architecture $1 (x86 or x64),
# the one ctest starts them with.
wine_loader() {
  cmake -DWINDOWS_ARCH="$1" -P cmake/WineLoader.cmake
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

# Succeeds when Wine's 32-bit loader runs here, as cmake/WineRuns32Bit.cmake
# decides for CMake too. Sets X86_HOW to "natively" or to the emulator that
# runs it ("under qemu-i386 10.0.2"), or X86_UNAVAILABLE to the reason it
# does not run.
wine_runs_x86() {
  X86_UNAVAILABLE='' X86_HOW=''
  if [ -n "${SERVICELAUNCHER_X64_ONLY:-}" ]; then
    X86_UNAVAILABLE="SERVICELAUNCHER_X64_ONLY is set"
    return 1
  fi
  local answer entry interpreter
  answer=$(cmake -P cmake/WineRuns32Bit.cmake 2>&1) || answer="the check failed: $answer"
  if [ "$answer" != runs ]; then
    X86_UNAVAILABLE=$answer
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
  # shellcheck disable=SC2034 # for the scripts that source this
  WINDOWS_BUILD=$PWD/build/windows-$WINDOWS_ARCH
  WINELOADER=$(wine_loader "$WINDOWS_ARCH")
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
