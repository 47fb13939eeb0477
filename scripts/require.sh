# shellcheck shell=bash source-path=SCRIPTDIR
# The tools a script needs, checked before it starts, sourced by the scripts
# that never install anything (release.sh, screenshots.sh, the benchmark): a
# missing tool stops the script with the Debian package that brings it, as
# scripts/packages.txt pairs them, and scripts/setup.sh, which installs them
# all.

[ -z "${_require_sh-}" ] || return 0
_require_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

# require COMMAND...: fails, naming what to install, unless every COMMAND is
# on the PATH. A COMMAND packages.txt does not pair with a package is the
# calling script's mistake, and fails whether it is on the PATH or not, so
# that the list cannot fall behind the scripts.
require() {
  local command package joined missing=() unlisted=()
  for command in "$@"; do
    if ! package=$(package_of "$command"); then
      unlisted+=("$command")
    elif ! command -v "$command" >/dev/null 2>&1; then
      missing+=("$command (package $package)")
    fi
  done
  if [ ${#unlisted[@]} -ne 0 ]; then
    printf '%s: require %s: not in scripts/packages.txt, which must name the package that brings it.\n' \
      "${0##*/}" "${unlisted[*]}" >&2
  fi
  if [ ${#missing[@]} -ne 0 ]; then
    printf -v joined '%s, ' "${missing[@]}"
    printf '%s: missing %s.\n' "${0##*/}" "${joined%, }" >&2
    echo "Install them with apt-get, or run bash scripts/setup.sh, which installs everything the builds need." >&2
  fi
  [ ${#unlisted[@]} -eq 0 ] && [ ${#missing[@]} -eq 0 ]
}
