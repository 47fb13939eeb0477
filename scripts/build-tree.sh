# shellcheck shell=bash
# build_tree PRESET [TARGET...]: configures the preset's tree and builds the
# given targets of it (all where none is given), under the heartbeat of
# scripts/heartbeat.sh, which the caller sources first.
build_tree() {
  local preset=$1
  shift
  heartbeat cmake --preset "$preset" &&
    heartbeat cmake --build --preset "$preset" ${1+--target "$@"}
}
