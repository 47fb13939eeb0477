# shellcheck shell=bash source-path=SCRIPTDIR
# The stand-in service for the scripts that run the launcher outside ctest
# (demo, screenshots, the benchmark, the signing test): the stand-in
# installed in the script's Wine prefix (scripts/wine-prefix.sh) as the
# product's service with its port configured, checked, and taken out again.

[ -z "${_standin_sh-}" ] || return 0
_standin_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"

# product_fact NAME: the text of the product's constant NAME, as the launcher
# has it in common/ProductFacts.h, its doubled backslashes made single.
product_fact() {
  local text
  text=$(sed -n "s/^inline constexpr std::wstring_view $1 = L\"\(.*\)\";\$/\1/p" \
    "$(dirname "${BASH_SOURCE[0]}")/../common/ProductFacts.h")
  [ -n "$text" ] || { echo "standin.sh: common/ProductFacts.h has no $1" >&2; return 1; }
  printf '%s\n' "${text//\\\\/\\}"
}

# The stand-in service, as the launcher knows it, and where its port lives.
standin_service=$(product_fact ServiceName) || return 1
product_key=HKLM\\$(product_fact ProductKey) || return 1
# The port the scripts configure, which a restart by -a hands the stand-in.
standin_port=8081
# The Unix file the stand-in logs to, set by install_standin.
standin_log=

# standin_ctl COMMAND [ARGUMENT...]: the stand-in's control program of the
# chosen build (tests/standin/StandInCtl.cpp says what it takes), under Wine.
standin_ctl() {
  wine "$WINDOWS_BUILD/tests/standin/standin_ctl.exe" "$@"
}

# install_standin LOG [OPTION...]: installs the stand-in of the chosen build
# afresh in the prefix, logging to the (emptied) Unix file LOG, with the
# stand-in options that follow; it is not started.
install_standin() {
  standin_log=$1
  shift
  : >"$standin_log"
  standin_ctl remove "$standin_service" >/dev/null 2>&1 || true # leftovers of an earlier run
  standin_ctl install "$standin_service" --log "$(winepath -w "$standin_log")" "$@" >/dev/null
}

# start_standin LOG [OPTION...]: installs it as install_standin does,
# configures ServicePort standin_port in the registry's 64-bit view and
# starts it.
start_standin() {
  install_standin "$@" || return 1
  wine reg add "$product_key" /v ServicePort /t REG_DWORD /d "$standin_port" /reg:64 /f >/dev/null 2>&1 &&
    standin_ctl start "$standin_service" >/dev/null
}

# The stand-in's state, as the service manager gives it: 4 is running.
standin_state() {
  standin_ctl state "$standin_service" | tr -d '\r'
}

# The number of the line the stand-in will log next: where standin_restarted
# starts reading.
standin_log_next() {
  echo $(($(wc -l <"$standin_log") + 1))
}

# standin_restarted FROM: succeeds when, from line FROM of its log on, the
# stand-in was asked to stop and was last started on standin_port, and it
# runs; otherwise says what it saw.
standin_restarted() {
  local state
  state=$(standin_state)
  [ "$state" = 4 ] && tail -n +"$1" "$standin_log" | tr -d '\r' | awk -F'\t' -v port="$standin_port" '
    $2 == "control" && $3 == 1 { stop = 1 }
    $2 == "start" { last = $4 }
    END { exit stop && last == port ? 0 : 1 }' && return 0
  echo "The stand-in was not stopped, then started on port $standin_port and left running: its state is $state" \
    "(4 is running); its log since the run:" >&2
  tail -n +"$1" "$standin_log" | tr -d '\r' | sed 's/^/  /' >&2
  return 1
}

# Takes out of the prefix what start_standin put in.
remove_standin() {
  standin_ctl remove "$standin_service" >/dev/null 2>&1 || true
  wine reg delete "$product_key" /v ServicePort /reg:64 /f >/dev/null 2>&1 || true
}
