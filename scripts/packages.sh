# shellcheck shell=bash
# The one reader of scripts/packages.txt: a line names a Debian package, then
# the commands of it that a script checks for; anything after a # is a
# comment. Read with builtins alone, so that what the PATH lacks cannot stop it.
#
#   source scripts/packages.sh      listed_packages (in the list's order), package_of COMMAND
#   bash scripts/packages.sh        the packages, one a line
#   bash scripts/packages.sh CMD... the package that brings each CMD, one a line;
#                                   fails for a command the list does not name

[ -z "${_packages_sh-}" ] || return 0
_packages_sh=1

listed_packages=()
declare -A listed_command_packages=()
_read_package_list() {
  local line words command
  while read -r line || [ -n "$line" ]; do
    read -ra words <<<"${line%%#*}"
    [ ${#words[@]} -gt 0 ] || continue
    listed_packages+=("${words[0]}")
    for command in "${words[@]:1}"; do
      [ -n "${listed_command_packages[$command]-}" ] || listed_command_packages[$command]=${words[0]}
    done
  done <"$(dirname "${BASH_SOURCE[0]}")/packages.txt"
}
_read_package_list

# package_of COMMAND: prints the package that brings COMMAND; fails, printing
# nothing, when the list does not name it.
package_of() {
  [ -n "${listed_command_packages[$1]-}" ] && printf '%s\n' "${listed_command_packages[$1]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -eu
  if [ $# -eq 0 ]; then
    printf '%s\n' "${listed_packages[@]}"
  else
    for command in "$@"; do
      package_of "$command" || { echo "scripts/packages.txt names no package that brings $command" >&2; exit 1; }
    done
  fi
fi
