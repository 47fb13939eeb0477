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

# The stand-in service, as the launcher knows it.
standin_service=GlyphtagApplyIconService

# Installs the stand-in of the chosen build afresh in the current prefix,
# logging to the (emptied) Unix file $1, with the stand-in options that follow;
# configures ServicePort 8081 in the registry's 64-bit view and starts it.
start_standin() {
  local log=$1 ctl=$WINDOWS_BUILD/tests/standin/standin_ctl.exe
  shift
  : >"$log"
  wine "$ctl" remove "$standin_service" >/dev/null 2>&1 || true # leftovers of an earlier run
  wine "$ctl" install "$standin_service" --log "$(winepath -w "$log")" "$@" >/dev/null
  wine reg add 'HKLM\Software\Norvane\Glyphtag.NET' /v ServicePort /t REG_DWORD /d 8081 /reg:64 /f >/dev/null 2>&1
  wine "$ctl" start "$standin_service" >/dev/null
}

# Wine ends its session, services included, once no program of the prefix
# runs; a persistent server keeps a service alive between our commands.
keep_wine_running() {
  wineserver -k 2>/dev/null || true
  wineserver -p
  trap 'wineserver -k' EXIT
}
