# shellcheck shell=bash source-path=SCRIPTDIR
# build_tree PRESET [TARGET...]: configures the preset's tree and builds the
# given targets of it (all where none is given), under the heartbeat of
# scripts/heartbeat.sh.

[ -z "${_build_tree_sh-}" ] || return 0
_build_tree_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/heartbeat.sh"

build_tree() {
  local preset=$1
  shift
  heartbeat cmake --preset "$preset" &&
    heartbeat cmake --build --preset "$preset" ${1+--target "$@"}
}
