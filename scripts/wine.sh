# Sourced by the scripts that run Windows programs outside ctest, after
# choose_windows_arch (scripts/windows-build.sh) has set WINELOADER. Wine and
# its tools all start through that loader.

wine() { "$WINELOADER" "$@"; }
winepath() { "$WINELOADER" winepath "$@"; }

# Selects the Wine prefix in folder $1, making it on first use.
use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making a Wine prefix in $WINEPREFIX (about 10 s the first time)..."
    local log
    log=$(mktemp)
    if ! wine wineboot -i >"$log" 2>&1; then
      cat "$log" >&2
      rm -f "$log"
      echo "Making the Wine prefix failed." >&2
      return 1
    fi
    rm -f "$log"
  fi
}

# Wine ends its session, services included, once no program of the prefix
# runs; a persistent server keeps a service alive between our commands.
keep_wine_running() {
  wineserver -k 2>/dev/null || true
  wineserver -p
  trap 'wineserver -k' EXIT
}
