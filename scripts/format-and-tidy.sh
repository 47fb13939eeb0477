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

# clang-tidy over every translation unit of ours: each file of the native
# tree's compile database (the portable code and its tests), then those of
# the fuzz tree's and the clang-x64 tree's that no tree before it holds (the
# fuzz targets; the Win32 code, the stand-in service, the Windows-side suites
# and whatever else only a Windows build compiles: clang for the mingw target
# reads <windows.h>). A source file of the checkout that no tree compiles
# fails the check. The headers come in through .clang-tidy's
# HeaderFilterRegex. The compile databases need the trees configured, not
# built.
check_tidy() {
  local tree status=0 seen=() files missing
  heartbeat configure_quietly native clang-x64 fuzz || return 1
  for tree in native fuzz clang-x64; do
    mapfile -t files < <(database_files "$tree" | grep -vxF -f <(printf '%s\n' "${seen[@]}"))
    seen+=("${files[@]}")
    tidy "$tree" "${files[@]}" || status=1
  done
  missing=$(cpp_files | grep '\.cpp$' | sed "s|^|$PWD/|" | grep -vxF -f <(printf '%s\n' "${seen[@]}"))
  if [ -n "$missing" ]; then
    printf 'clang-tidy: no tree compiles these, so none checked them:\n%s\n' "$missing" >&2
    status=1
  fi
  return "$status"
}

# database_files TREE: the files of ours in TREE's compile database, one a
# line, as absolute paths (no build tree's, no GoogleTest's). CMake 3.31
# writes an "output" member after "file", so its line may end in a comma.
database_files() {
  sed -n 's/^  "file": "\(.*\)",\{0,1\}$/\1/p' "build/$1/compile_commands.json" | grep -F "$PWD/" | grep -vF "$PWD/build/" | grep -E '\.(c|cc|cpp|cxx)$' | sort -u
}

# tidy TREE FILE...: clang-tidy over these files of TREE's compile database;
# fails where there is none. clang-tidy's count of the warnings it found in
# code it does not check (the system headers') is left out.
tidy() {
  local tree=$1 file patterns=()
  shift
  if [ $# -eq 0 ]; then
    echo "clang-tidy: build/$tree's compile database holds no file of ours to check." >&2
    return 1
  fi
  for file in "$@"; do patterns+=("^$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$file")\$"); done
  heartbeat run-clang-tidy -quiet -p "build/$tree" "${patterns[@]}" | grep -Pv '^(\e\[[0-9;]*m)*\d+ warnings? generated\.$'
  local status=${PIPESTATUS[0]}
  echo "clang-tidy checked $# files of build/$tree."
  return "$status"
}
