#!/usr/bin/env bash
# Runs the developer's guide's commands as written, so that they stay true:
# every ```sh block of docs/developing.md and docs/guide/*.md, in the order
# the pages give them, from the checkout's root, each in a shell of its own
# that stops at the first failing command. A block whose fence names a reason
# after "sh" is not run; the reasons are
#
#   long      more than a minute, a run that scripts/test.sh makes anyway
#   machine   it changes the machine, or needs root
#   windows   on Windows
#   yours     it names something of the reader's: a certificate, a commit
#
# The test fails when a block fails, when a fence names another reason, and
# when a block leaves the checkout's git status otherwise than it found it
# (a recipe must not leave a file behind, nor change a tracked one). The
# blocks are a developer's commands, so they run as in a developer's shell,
# without CI: a CI run refuses what the guide shows a developer (a narrowed
# suite), and the stages before this one make CI's own checks. It needs
# the trees the guide's commands use set up as test.sh leaves them, and
# nothing else running in them: test.sh runs it after every other stage
# (docs/decisions/0018-the-guide-s-commands-run-as-written.md).
#
#   bash tests/guide/commands-test.sh          run them
#   bash tests/guide/commands-test.sh --list   show what would run, and what not
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

list=
case ${1-} in
  '') ;;
  --list) list=1 ;;
  *) echo "usage: bash tests/guide/commands-test.sh [--list]" >&2; exit 2 ;;
esac

pages=(docs/developing.md docs/guide/*.md)
reasons='long machine windows yours'

failures=()
ran=0 not_run=0

# run_block PAGE LINE TEXT: runs one block, says how long it took, and fails
# when it failed or changed what git sees.
run_block() {
  local where="$1:$2" text=$3 before after start status=0
  printf '\n== %s\n%s\n' "$where" "$text"
  before=$(git status --porcelain --untracked-files=all)
  start=$(date +%s%N)
  env -u CI bash -e -o pipefail -c "$text" </dev/null || status=$?
  printf -- '-- %s: exit status %d, %d.%01d s\n' "$where" "$status" \
    $((($(date +%s%N) - start) / 1000000000)) $((($(date +%s%N) - start) / 100000000 % 10))
  [ "$status" -eq 0 ] || failures+=("$where: exit status $status")
  after=$(git status --porcelain --untracked-files=all)
  if [ "$before" != "$after" ]; then
    failures+=("$where: the checkout changed: $(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") |
      sed -n 's/^[<>] //p' | tr '\n' ' ')")
  fi
  ran=$((ran + 1))
}

# shellcheck disable=SC2094 # a block that wrote a page would be caught by git status
for page in "${pages[@]}"; do
  fence='' text='' start_line=0 number=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if [ -z "$fence" ]; then
      [[ $line == '```'* ]] || continue
      fence=${line#'```'}
      [ -n "$fence" ] || fence=plain
      text='' start_line=$number
      continue
    fi
    if [[ $line != '```' ]]; then
      text+=${text:+$'\n'}$line
      continue
    fi
    # The block ends here.
    read -r language reason rest <<<"$fence"
    fence=''
    [ "$language" = sh ] || continue
    if [ -n "${rest-}" ] || { [ -n "${reason-}" ] && [[ " $reasons " != *" $reason "* ]]; }; then
      failures+=("$page:$start_line: the fence names '${reason-} ${rest-}'; the reasons not to run a block: $reasons")
    elif [ -n "${reason-}" ]; then
      [ -z "$list" ] || printf 'not run (%s): %s:%d\n' "$reason" "$page" "$start_line"
      not_run=$((not_run + 1))
    elif [ -n "$list" ]; then
      printf 'runs: %s:%d\n%s\n' "$page" "$start_line" "$text"
      ran=$((ran + 1))
    else
      run_block "$page" "$start_line" "$text"
    fi
  done <"$page"
  [ -z "$fence" ] || failures+=("$page:$start_line: a block that never ends")
done

[ "$ran" -gt 0 ] || failures+=("no block to run was found in ${pages[*]}")
printf '\n%d blocks of the guide run, %d not run for the reason their fence gives.\n' "$ran" "$not_run"
if [ ${#failures[@]} -ne 0 ]; then
  printf 'The guide says what is not so:\n' >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
