#!/usr/bin/env bash
# Proves that a release is the same bytes wherever and whenever it is built:
# copies this tree into two folders whose paths differ in length, runs
# scripts/release.sh in each, one after the other, and compares SHA256SUMS
# (both exes, the notes and the recipes) and the zips. Fails on any
# difference, and on a release that holds other files than those below, or
# whose SHA256SUMS leaves one out.
# scripts/test.sh runs it, once set-up is done.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Both copies stamp the zip with the same time, the commit's, as two clones would.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copies=("$work/a" "$work/a-second-copy-with-a-longer-path")

for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  # What a clone of this commit holds, plus any change not yet committed.
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy"
  echo "== scripts/release.sh in a copy at ${copy#"$work"/}"
  (cd "$copy" && source scripts/release.sh && release)
done

a=${copies[0]}/dist b=${copies[1]}/dist
folders=("$a"/ServiceLauncher-*/)
folder=$(basename "${folders[0]}")
echo
echo "SHA256SUMS of both copies, file by file:"
paste "$a/$folder/SHA256SUMS" "$b/$folder/SHA256SUMS" |
  awk '{ printf "  %-24s a %s\n  %-24s b %s\n", $2, $1, "", $3 }'
failed=0
# What a release holds: both exes, the notes, the installer recipes they
# quote, and the sums of all of those.
shipped=$(printf '%s\n' x86/ServiceLauncher.exe x64/ServiceLauncher.exe INSTALLING.txt ServiceLauncher.nsi \
  ServiceLauncher.wxs ServiceLauncher.iss | LC_ALL=C sort)
held=$(cd "$a/$folder" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
summed=$(sed 's/^[0-9a-f]*  //' "$a/$folder/SHA256SUMS" | LC_ALL=C sort)
if [ "$held" = "$shipped" ] && [ "$summed" = "$shipped" ]; then
  echo "The release holds the exes, the notes and the recipes, and SHA256SUMS lists each."
else
  diff <(echo "$shipped") <(echo "$held") >&2 || true
  diff <(echo "$shipped") <(echo "$summed") >&2 || true
  echo "FAILED: the release's files, or those SHA256SUMS lists, are not the ones it ships (diff: expected, found)." >&2
  failed=1
fi
if cmp -s "$a/$folder/SHA256SUMS" "$b/$folder/SHA256SUMS"; then
  echo "The exes, notes and recipes are byte-identical."
else
  diff "$a/$folder/SHA256SUMS" "$b/$folder/SHA256SUMS" >&2 || true
  echo "FAILED: the two builds differ." >&2
  failed=1
fi
if cmp -s "$a/$folder.zip" "$b/$folder.zip"; then
  echo "The zips are byte-identical: $(sha256sum <"$a/$folder.zip" | cut -d' ' -f1)"
else
  echo "FAILED: the two zips differ." >&2
  failed=1
fi
exit "$failed"
