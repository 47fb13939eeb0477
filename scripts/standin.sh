# shellcheck shell=bash
# The stand-in service for the scripts that run the launcher outside ctest
# (demo, screenshots, the benchmark, the signing test), sourced after
# scripts/heartbeat.sh and scripts/wine.sh: a work folder and Wine prefix of the
# script's own, the stand-in installed as the product's service with its
# port configured, and all of it taken out again.

# The stand-in service, as the launcher knows it, and where its port lives.
standin_service=GlyphtagApplyIconService
product_key='HKLM\Software\Norvane\Glyphtag.NET'

# open_wine_work NAME TARGET...: the architecture chosen (unless the caller
# chose one with use_windows_arch), the targets built, and a folder of the
# script's own, build/NAME-<arch>, which WORK names, holding its logs and its
# Wine prefix, so that it never meets a test run's service.
open_wine_work() {
  local name=$1
  shift
  [ -n "${WINDOWS_ARCH:-}" ] || choose_windows_arch
  echo "Building the Windows $WINDOWS_ARCH targets: $*"
  build_windows "$@" || { echo "The Windows $WINDOWS_ARCH build failed." >&2; return 1; }
  WORK=$PWD/build/$name-$WINDOWS_ARCH
  mkdir -p "$WORK"
  use_wine_prefix "$WORK/wineprefix"
}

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

# Takes out of the prefix what start_standin put in.
remove_standin() {
  wine "$WINDOWS_BUILD/tests/standin/standin_ctl.exe" remove "$standin_service" >/dev/null 2>&1 || true
  wine reg delete "$product_key" /v ServicePort /reg:64 /f >/dev/null 2>&1 || true
}
