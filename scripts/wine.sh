# Sourced by the scripts that run the launcher outside ctest (the demo, the
# screenshots, the benchmark). Wine and its tools all start through the loader
# of the chosen architecture (WINELOADER, set by use_windows_arch).

source scripts/windows-build.sh

wine() { "$WINELOADER" "$@"; }
winepath() { "$WINELOADER" winepath "$@"; }

# The opening these scripts share: the machine set up, the architecture chosen
# and said (unless the caller chose one with use_windows_arch), the targets $2... built,
# and a Wine prefix of their own made in build/$1-<arch>, which WORK names.
# The caller ends the prefix's processes when it is done: with `wineserver -k`,
# or `trap 'wineserver -k' EXIT` after start_wine_server.
open_wine_work() {
  local name=$1
  shift
  bash scripts/setup.sh
  export SERVICELAUNCHER_SETUP_DONE=1
  [ -n "${WINDOWS_ARCH:-}" ] || choose_windows_arch
  describe_windows_arch
  echo "Building the Windows $WINDOWS_ARCH targets: $*"
  build_windows "$@"
  WORK=$PWD/build/$name-$WINDOWS_ARCH
  mkdir -p "$WORK"
  use_wine_prefix "$WORK/wineprefix"
}

# Says which exe runs, and how.
describe_windows_arch() {
  if [ "$WINDOWS_ARCH" = x64 ]; then
    echo "Running the x64 exe${X86_UNAVAILABLE:+: $X86_UNAVAILABLE}."
  elif [ "${X86_HOW:-}" = natively ]; then
    echo "Running the x86 exe, the product as shipped."
  else
    echo "Running the x86 exe, the product as shipped, emulated: this machine cannot run 32-bit code, so Wine's" \
      "32-bit loader runs $X86_HOW, slower than natively."
  fi
}

# Selects the Wine prefix in folder $1, making it on first use.
use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making a Wine prefix in $WINEPREFIX (about 10 s the first time)..."
    local log
    log=$(mktemp)
    if ! with_heartbeat "Making the Wine prefix" run_logged "$log" wine wineboot -i; then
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
start_wine_server() {
  wineserver -k 2>/dev/null || true
  wineserver -p
}
