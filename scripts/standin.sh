# shellcheck shell=bash source-path=SCRIPTDIR
# The stand-in service for the scripts that run the launcher outside ctest
# (demo, screenshots, the benchmark, the signing test): the stand-in
# installed in the script's Wine prefix (scripts/wine-prefix.sh) as the
# product's service with its port configured, and taken out again.

[ -z "${_standin_sh-}" ] || return 0
_standin_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"

# The stand-in service, as the launcher knows it, and where its port lives.
standin_service=GlyphtagApplyIconService
product_key='HKLM\Software\Norvane\Glyphtag.NET'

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
