#!/usr/bin/env bash
# Builds both exes in Release from scratch and writes what an installer author
# ships: dist/ServiceLauncher-<version>/ with x86/ and x64/ServiceLauncher.exe,
# INSTALLING.txt, the installer recipes it quotes (ServiceLauncher.nsi, .wxs,
# .iss), SHA256SUMS, and the same folder as a zip beside it. The
# version is the one in CMakeLists.txt's project(). Both exes and the zip are
# the same bytes for the same commit, whoever builds it, wherever, whenever.
#
#   SERVICELAUNCHER_SIGN_PFX       a PKCS#12 file: sign both exes (Authenticode, SHA-256)
#   SERVICELAUNCHER_SIGN_PASSWORD  its password (read from the environment only, and
#                                  taken out of it before anything else runs)
#   SERVICELAUNCHER_TIMESTAMP_URL  an RFC 3161 time-stamp server for the signatures
#   SERVICELAUNCHER_DIST_DIR       where to write instead of dist/
#   SOURCE_DATE_EPOCH              the time stamped on the zip's files; by default
#                                  the commit's time (needed outside a git clone)
#
# The release tests source this file and call release; set-up is theirs.

# The password is taken into a variable that no child inherits and out of the
# environment before any other command runs, so that cmake, the compilers, zip
# and osslsigncode never hold it in theirs; with tracing off, so that bash -x
# never prints it. (The environment this script was started with stays in its
# /proc/<pid>/environ, readable by its user and root alone, until it exits.)
case $- in *x*) tracing=1 ;; *) tracing= ;; esac
{ set +x; } 2>/dev/null
sign_password=${SERVICELAUNCHER_SIGN_PASSWORD-} sign_password_given=${SERVICELAUNCHER_SIGN_PASSWORD+yes}
export -n SERVICELAUNCHER_SIGN_PASSWORD
unset SERVICELAUNCHER_SIGN_PASSWORD
[ -z "$tracing" ] || set -x

source "$(dirname "${BASH_SOURCE[0]}")/heartbeat.sh"
source "$(dirname "${BASH_SOURCE[0]}")/require.sh"

# The release from the checkout in the current folder.
release() (
  set -euo pipefail
  version=$(sed -n 's/^project(ServiceLauncher VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || { echo "release.sh: no project(ServiceLauncher VERSION ...) in CMakeLists.txt" >&2; exit 1; }
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
      { echo "release.sh: not a git clone; set SOURCE_DATE_EPOCH to the commit's time" >&2; exit 1; }
  fi
  export SOURCE_DATE_EPOCH
  dist=${SERVICELAUNCHER_DIST_DIR:-dist}
  name=ServiceLauncher-$version
  folder=$dist/$name
  steps=6
  [ -n "${SERVICELAUNCHER_SIGN_PFX:-}" ] && steps=7
  step_number=0

  echo "ServiceLauncher $version, from $(git describe --always --dirty 2>/dev/null || echo "a tree outside git")"
  if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    echo "Note: the tree has changes not committed; this release is not that of any commit."
  fi
  step "Building the x86 exe (build/release-x86)" build_exe x86
  step "Building the x64 exe (build/release-x64)" build_exe x64
  step "Assembling $folder" assemble
  if [ -n "${SERVICELAUNCHER_SIGN_PFX:-}" ]; then
    step "Signing both exes (Authenticode, SHA-256${SERVICELAUNCHER_TIMESTAMP_URL:+, RFC 3161 time stamp})" sign_exes
  else
    echo "Not signed: set SERVICELAUNCHER_SIGN_PFX and SERVICELAUNCHER_SIGN_PASSWORD to sign."
  fi
  step "Writing SHA256SUMS" sum_shipped
  step "Zipping $dist/$name.zip" zip_folder
  step "Checking SHA256SUMS" check_sums
  echo
  cat "$folder/SHA256SUMS"
  (cd "$dist" && sha256sum "$name.zip")
)

# Runs one step of the release, saying what it does and how long it took.
step() {
  local title=$1 start=$SECONDS
  shift
  step_number=$((step_number + 1))
  printf '[%d/%d] %s\n' "$step_number" "$steps" "$title"
  if "$@"; then
    echo "  done ($((SECONDS - start)) s)"
  else
    echo "release.sh: $title failed." >&2
    exit 1
  fi
}

# Configures and builds one architecture in build/release-<arch>, deleted first
# so that nothing of an earlier build can reach the release.
build_exe() {
  rm -rf "build/release-$1"
  heartbeat cmake --workflow --preset "release-$1"
}

# osslsigncode ARGUMENTS...: runs it with the password on its standard input
# (-readpass /dev/stdin; osslsigncode 2.5 takes no "-" for it),
# through a pipe from bash's own printf: never in a file, where a killed run
# would leave it and freed blocks keep it, nor on a command line or in an
# environment. Tracing off, as above.
osslsigncode_with_password() {
  local tracing='' status=0
  case $- in *x*) tracing=1 ;; esac
  { set +x; } 2>/dev/null
  printf '%s' "$sign_password" | osslsigncode "$@" -readpass /dev/stdin || status=$?
  [ -z "$tracing" ] || set -x
  return "$status"
}

# Signs the built exes into the folder. SHA256SUMS.unsigned keeps their
# hashes as built, which is what removing the signature gives back, so that
# anyone can compare a signed exe with a build of their own.
sign_exes() {
  if [ -z "$sign_password_given" ]; then
    echo "SERVICELAUNCHER_SIGN_PFX is set but SERVICELAUNCHER_SIGN_PASSWORD is not"
    return 1
  fi
  local timestamp=() arch
  (cd "$folder" && sha256sum x64/ServiceLauncher.exe x86/ServiceLauncher.exe >SHA256SUMS.unsigned)
  [ -n "${SERVICELAUNCHER_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$SERVICELAUNCHER_TIMESTAMP_URL")
  for arch in x86 x64; do
    rm -f "$folder/$arch/ServiceLauncher.exe"
    osslsigncode_with_password sign -pkcs12 "$SERVICELAUNCHER_SIGN_PFX" -h sha256 -n ServiceLauncher \
      "${timestamp[@]}" -in "build/release-$arch/ServiceLauncher.exe" -out "$folder/$arch/ServiceLauncher.exe" \
      >/dev/null || return 1
    chmod 644 "$folder/$arch/ServiceLauncher.exe"
  done
}

assemble() {
  rm -rf "$folder" "$dist/$name.zip"
  mkdir -p "$folder/x86" "$folder/x64"
  cp "build/release-x86/ServiceLauncher.exe" "$folder/x86/"
  cp "build/release-x64/ServiceLauncher.exe" "$folder/x64/"
  # CR LF: the notes and the recipes beside them are read on Windows.
  sed "s/@VERSION@/$version/; s/\$/\r/" docs/installer-notes.txt >"$folder/INSTALLING.txt"
  local recipe
  for recipe in installer/*; do
    sed 's/$/\r/' "$recipe" >"$folder/$(basename "$recipe")"
  done
}

# Every file of the folder but the sums themselves, in a fixed order.
sum_shipped() {
  (cd "$folder" && find . -type f ! -name 'SHA256SUMS*' | sed 's|^\./||' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS)
}

# The same bytes on every run: files in a fixed order, all stamped with the
# commit's time in UTC, fixed permissions, no extra fields (owner, access times).
zip_folder() {
  local base
  base=$(cd "$dist" && pwd)
  chmod 755 "$folder" "$folder/x86" "$folder/x64"
  find "$folder" -type f -exec chmod 644 {} +
  find "$folder" -exec env TZ=UTC touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$dist" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$base/$name.zip" -@)
}

check_sums() {
  (cd "$folder" && sha256sum --quiet -c SHA256SUMS)
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  require cmake ninja i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix zip
  [ -z "${SERVICELAUNCHER_SIGN_PFX:-}" ] || require osslsigncode
  release
fi
