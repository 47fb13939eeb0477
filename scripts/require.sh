# shellcheck shell=bash
# The tools a script needs, checked before it starts, sourced by the scripts
# that never install anything (check.sh, release.sh, the benchmark): a
# missing tool stops the script with the Debian package that brings it, and
# scripts/setup.sh, which installs them all.

# require COMMAND:PACKAGE...: fails, naming what to install, unless every
# COMMAND is on the PATH.
require() {
  local pair missing=()
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair%%:*} (package ${pair#*:})")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  printf '%s: missing %s.\n' "${0##*/}" "$(IFS=,; echo "${missing[*]}" | sed 's/,/, /g')" >&2
  echo "Install them with apt-get, or run bash scripts/setup.sh, which installs everything the builds need." >&2
  return 1
}
