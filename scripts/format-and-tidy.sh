# shellcheck shell=bash source-path=SCRIPTDIR
# The checks beyond the test suites, sourced by test.sh, each a stage's
# command: formatting, and clang-tidy over every C++ folder. The tools go by
# their unversioned names: Debian's default LLVM, which clang is, picks one
# version for clang, clang-format and clang-tidy alike.

[ -z "${_format_and_tidy_sh-}" ] || return 0
_format_and_tidy_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/heartbeat.sh"

# Our C++ files, committed or new, never a build tree's.
cpp_files() {
  git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r file; do
    [ -f "$file" ] && echo "$file"
  done
}

check_format() {
  cpp_files | xargs -r clang-format --dry-run -Werror
}

# configure_quietly PRESET...: configures each tree, its report left out (not
# its errors), so that heartbeat, which runs this, still shows the wait.
configure_quietly() {
  local preset
  for preset in "$@"; do
    cmake --preset "$preset" >/dev/null || return 1
  done
}

# clang-tidy over every C++ folder: the portable code through the native
# tree's compile database, the fuzz targets through the fuzz tree's, and the
# Win32 code, the stand-in service and the Windows-side suites through the
# clang-x64 tree's (clang for the mingw target reads <windows.h>). The headers
# come in through .clang-tidy's HeaderFilterRegex. The compile databases need
# the trees configured, not built. The checkout's path goes into the patterns
# literally, whatever it holds (a + is a regular expression's own).
check_tidy() {
  local root status=0
  root=$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$PWD")
  heartbeat configure_quietly native clang-x64 fuzz || return 1
  tidy native "^$root/(common|launcher|platform|tests/unit|tests/image|tests/installer|tests/runner|tests/support)/" ||
    status=1
  tidy fuzz "^$root/tests/fuzz/" || status=1
  tidy clang-x64 "^$root/(platform/win32|tests/e2e|tests/standin|tests/installer|tests/runtime|tests/support)/" \
    "^$root/launcher/main\.cpp$" || status=1
  return "$status"
}

# tidy TREE FILE-PATTERN...: clang-tidy over the files of TREE's compile
# database that a pattern matches; fails where it checked none, as
# run-clang-tidy itself then succeeds. It prints one command line a file.
tidy() {
  local tree=$1 log checked status
  shift
  log=$(mktemp)
  heartbeat run-clang-tidy -quiet -p "build/$tree" "$@" | tee "$log"
  status=${PIPESTATUS[0]}
  checked=$(grep -c -- " -p=build/$tree " "$log")
  rm -f "$log"
  if [ "$checked" -eq 0 ]; then
    echo "clang-tidy checked no file of build/$tree: no file of its compile database matches $*" >&2
    return 1
  fi
  echo "clang-tidy checked $checked files of build/$tree."
  return "$status"
}
