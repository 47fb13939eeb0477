# shellcheck shell=bash
# The tools a script needs, checked before it starts, sourced by the scripts
# that never install anything (check.sh, release.sh, screenshots.sh, the
# benchmark): a missing tool stops the script with the Debian package that
# brings it, as scripts/packages.txt pairs them, and scripts/setup.sh, which
# installs them all.

# Found from here, so that a script may change folders after sourcing this.
required_packages_list=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages.txt

# require COMMAND...: fails, naming what to install, unless every COMMAND is
# on the PATH. A COMMAND packages.txt does not pair with a package is the
# calling script's mistake, and fails whether it is on the PATH or not, so
# that the list cannot fall behind the scripts.
require() {
  local line words command package joined missing=() unlisted=()
  local -A package_of
  # Read with builtins alone, so that what the PATH lacks cannot stop the check.
  while read -r line || [ -n "$line" ]; do
    read -ra words <<<"${line%%#*}"
    for command in "${words[@]:1}"; do
      [ -n "${package_of[$command]-}" ] || package_of[$command]=${words[0]}
    done
  done <"$required_packages_list" || return 1
  for command in "$@"; do
    package=${package_of[$command]-}
    if [ -z "$package" ]; then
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
