# Sourced by the scripts that build and run the Windows program: which
# architecture this machine can run under Wine, and building it.
#
# Not every x86-64 machine executes 32-bit x86 code. Where it does, the x86
# exe (the product as shipped) is what runs; elsewhere the x64 one. Set
# SERVICELAUNCHER_X64_ONLY=1 to take the x64 path on a machine that could run both.

# The Wine loaders themselves, not Debian's `wine` wrapper, which picks the
# 32-bit loader whenever it is installed, even where it cannot run.
wine_loader() {
  local name=$1
  if [ -x "/usr/lib/wine/$name" ]; then
    echo "/usr/lib/wine/$name"
  else
    command -v "$name" || echo "$name"
  fi
}

# Succeeds when Wine's 32-bit loader runs here; decided by running it. Sets
# X86_UNAVAILABLE to the reason when it does not.
wine_runs_x86() {
  X86_UNAVAILABLE=
  if [ -n "${SERVICELAUNCHER_X64_ONLY:-}" ]; then
    X86_UNAVAILABLE="SERVICELAUNCHER_X64_ONLY is set"
    return 1
  fi
  local loader output
  loader=$(wine_loader wine)
  if output=$("$loader" --version 2>&1); then
    return 0
  fi
  X86_UNAVAILABLE="this machine cannot run Wine's 32-bit loader ($loader: ${output##*: })"
  return 1
}

# Chooses the architecture to run: sets WINDOWS_ARCH (x86 or x64),
# WINDOWS_BUILD (its build tree) and WINELOADER (the loader that runs it).
choose_windows_arch() {
  if wine_runs_x86; then
    WINDOWS_ARCH=x86
    WINELOADER=$(wine_loader wine)
  else
    WINDOWS_ARCH=x64
    WINELOADER=$(wine_loader wine64)
  fi
  WINDOWS_BUILD=$PWD/build/windows-$WINDOWS_ARCH
  export WINELOADER
}

# Builds the given targets of the chosen architecture; shows the build's own
# output only when it fails.
build_windows() {
  local log
  log=$(mktemp)
  if ! { cmake --preset "windows-$WINDOWS_ARCH" && cmake --build --preset "windows-$WINDOWS_ARCH" --target "$@"; } \
    >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "The Windows $WINDOWS_ARCH build failed." >&2
    return 1
  fi
  rm -f "$log"
}
