#!/usr/bin/env bash
# The checks beyond the tests themselves: formatting, clang-tidy, the unit
# tests under AddressSanitizer and UBSan, and the unit tests under valgrind's
# memcheck. Every step runs even after one fails, so that one run shows every
# problem; the script exits non-zero when any step failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1
source scripts/progress.sh

jobs=$(nproc)
failed=()

step() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS
  if "$@"; then
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    echo "== $name: FAILED"
    failed+=("$name")
  fi
}

# Our C++ files under the given folders, committed or new, never a build tree.
cpp_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "$@" |
      grep -E '\.(cpp|h)$' | while read -r file; do [ -f "$file" ] && echo "$file"; done
  else
    find "${@:-.}" \( -name '.git' -o -name 'build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print
  fi
}

format() {
  cpp_files | xargs -r clang-format --dry-run -Werror
}

# Over the sources that compile natively; the headers of tests/fakes and
# platform/ come in through them (.clang-tidy's HeaderFilterRegex). main.cpp
# and platform/win32 need <windows.h>: the mingw build's warnings cover them.
# Each file is named as it is done, with its time, so the long run shows it is alive.
tidy() {
  show_progress "native configure" cmake --preset native || return 1
  cpp_files common launcher tests/unit tests/image | grep -E '\.cpp$' | grep -vx 'launcher/main.cpp' |
    xargs -r -n 1 -P "$jobs" bash -c \
      'start=$SECONDS; clang-tidy -p build/native --quiet "$0" 2>&1 | grep -v " warnings\{0,1\} generated\.$"
       status=${PIPESTATUS[0]}; echo "  clang-tidy $0: $((SECONDS - start)) s"; exit "$status"'
}

sanitize() {
  show_progress "sanitize configure" cmake --preset sanitize && show_progress "sanitize build" cmake --build --preset sanitize &&
    show_progress "sanitize tests" ctest --preset sanitize -j "$jobs"
}

# A definite leak fails; memory still reachable at exit (GoogleTest's registry) does not.
memcheck() {
  show_progress "native configure" cmake --preset native && show_progress "native build" cmake --build --preset native &&
    with_heartbeat "valgrind" valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
      --suppressions=tests/unit/valgrind.supp build/native/tests/unit/unit_tests --gtest_brief=1
}

step "clang-format" format
step "clang-tidy" tidy
step "unit tests under ASan and UBSan" sanitize
step "unit tests under valgrind" memcheck

if [ ${#failed[@]} -ne 0 ]; then
  printf 'check.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "check.sh: all checks passed"
