# shellcheck shell=bash
# Keeps a long run from going silent, sourced by every entry script: a
# heartbeat for work that prints nothing for a while, and ninja's progress
# line with its elapsed time.

[ -z "${_heartbeat_sh-}" ] || return 0
_heartbeat_sh=1

# ninja's own progress line: steps done of all, percentage, elapsed time.
export NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p %es] "}

# heartbeat COMMAND...: runs COMMAND with its output as it is, and says that
# it is still running whenever it has printed nothing for 20 s, so that no
# stretch of a long run stays silent. Returns COMMAND's status.
heartbeat() {
  "$@" 2>&1 | _heartbeat_relay
  return "${PIPESTATUS[0]}"
}

_heartbeat_relay() {
  local start=$SECONDS held='' part
  while :; do
    if IFS= read -r -t 20 part; then
      printf '%s\n' "$held$part"
      held=
    elif (($? > 128)); then
      held+=$part
      printf '  ... still running (%d s)\n' $((SECONDS - start))
    else
      [ -z "$held$part" ] || printf '%s\n' "$held$part"
      return 0
    fi
  done
}
