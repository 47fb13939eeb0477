# Sourced by the scripts that run Windows programs outside ctest.

# Builds the Windows targets given, with the windows preset.
build_windows() {
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target "$@" >/dev/null
}

# Selects the Wine prefix in folder $1, making it on first use.
use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making a Wine prefix in $WINEPREFIX (about 10 s the first time)..."
    wineboot -i >/dev/null 2>&1
  fi
}

# Wine ends its session, services included, once no program of the prefix
# runs; a persistent server keeps a service alive between our commands.
keep_wine_running() {
  wineserver -k 2>/dev/null || true
  wineserver -p
  trap 'wineserver -k' EXIT
}
