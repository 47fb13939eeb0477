#!/usr/bin/env bash
# Builds ServiceLauncher.exe (x86, the product, wherever Wine's 32-bit loader
# runs, natively or emulated; else x64), installs a stand-in for the
# product's service in a Wine prefix of its own, with a configured port, runs
# the launcher with -a and then -r, tells what the service went through, and
# removes the stand-in and its port again. Sets the machine up first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/build-tree.sh
source scripts/standin.sh
source scripts/wine-arch.sh
source scripts/wine-prefix.sh

choose_windows_arch
build_tree "windows-$WINDOWS_ARCH" ServiceLauncher standin_service standin_ctl
build=$WINDOWS_BUILD
use_wine_work demo
demo=$WORK
start_wine_session
trap 'remove_standin; end_wine_session' EXIT

# The stand-in takes 300 ms to stop, as a real service flushing its state would.
start_standin "$demo/service.log" --stop-ms 300
echo "The stand-in $standin_service is installed and running; ServicePort is $standin_port."

# Tells, in words, what the log says happened from line $1 on, with times
# relative to $2 (a tick count in ms).
describe() {
  tail -n +"$1" "$standin_log" | tr -d '\r' | awk -F'\t' -v t0="$2" '
    $2 == "start"   { args = ""; for (i = 4; i <= NF; i++) args = args " " $i
                      printf "  +%5d ms  started%s\n", $1 - t0, (args == "" ? " with no argument" : " with argument" args) }
    $2 == "control" { printf "  +%5d ms  received control %s%s\n", $1 - t0, $3, ($3 == 1 ? " (stop)" : "") }
    $2 == "state" && $3 == 1 { printf "  +%5d ms  stopped\n", $1 - t0 }
    $2 == "state" && $3 == 4 { printf "  +%5d ms  running\n", $1 - t0 }'
}

run() {
  local from start_ms end_ms
  from=$(standin_log_next)
  echo
  echo "== ServiceLauncher.exe $* ($WINDOWS_ARCH)"
  start_ms=$(date +%s%3N)
  wine "$build/ServiceLauncher.exe" "$@"
  end_ms=$(date +%s%3N)
  first=$(tail -n +"$from" "$standin_log" | head -n 1 | cut -f1)
  describe "$from" "${first:-0}"
  echo "  The launcher ran $((end_ms - start_ms)) ms in all (Wine's process start included), exit code 0."
}

run -a
run -r
echo
echo "Service state now: $(standin_state) (4 = running)."
