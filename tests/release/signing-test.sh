#!/usr/bin/env bash
# Proves that a signed release is still the product, and still the source's:
# makes a throwaway self-signed code-signing certificate, has
# scripts/release.sh sign both exes with it (into a folder of its own, not
# dist/), then checks that the password showed neither in a trace of that
# release (bash -x) nor in osslsigncode's environment or command line, and
# that no file the release left (its temporary folder, the build trees, the
# release itself) holds it; and for each exe that
#   - osslsigncode verify accepts it against that certificate, and rejects it
#     against another one and once one byte of its code is changed;
#   - removing the signature gives back the unsigned release exe, byte for byte;
#   - the image checks pass on it;
#   - under Wine, its -a restarts the stand-in service on the configured port
#     (x64, and x86 where Wine's 32-bit loader runs).
# Every check runs; any failure fails the test. The certificate and its key
# live in a private temporary folder, deleted on exit; the password in a
# variable of this shell alone, handed to openssl, grep and the release
# through pipes, never on a command line or in a child's environment.
# scripts/test.sh runs it, once set-up is done.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source scripts/build-tree.sh
source scripts/standin.sh
source scripts/wine-arch.sh
source scripts/wine-prefix.sh

work=$(mktemp -d)
wine_server=
cleanup() {
  [ -z "$wine_server" ] || end_wine_session 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# check <what> <command...>: runs the command, says ok or FAILED with its output.
check() {
  local what=$1
  shift
  if "$@" >"$work/check.log" 2>&1; then
    echo "  ok: $what"
  else
    echo "  FAILED: $what" >&2
    sed 's/^/    /' "$work/check.log" >&2
    failures=$((failures + 1))
  fi
}
# For the checks that must be refused.
refused() { ! "$@"; }

# A self-signed certificate for code signing, and a stranger's to be refused.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" -keyout "$work/$1.key" -out "$work/$1.pem" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
}
echo "== A throwaway code-signing certificate"
(umask 077 && make_certificate signer "ServiceLauncher test signer" && make_certificate stranger "Someone else") ||
  { echo "openssl could not make the certificates" >&2; exit 1; }
password=$(openssl rand -hex 16)
pfx=$work/signer.p12
# printf is bash's own: the password goes down the pipe from this shell.
printf '%s\n' "$password" | (umask 077 && openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" \
  -out "$pfx" -passout stdin) || { echo "openssl could not make the PKCS#12 file" >&2; exit 1; }

# none_holds_password FILE...: succeeds when grep read every file, searching
# through folders, and none holds the password; lists those that do. grep
# reads the password from a pipe, not from its command line. A file or folder
# it cannot read fails the check (status 2), as it could hide the password.
none_holds_password() {
  local status=0
  grep -rlF -f <(printf '%s\n' "$password") -- "$@" || status=$?
  [ "$status" -eq 1 ]
}
# The record FILE of osslsigncode's runs is there and does not hold the password.
recorded_without_password() { [ -s "$1" ] && none_holds_password "$1"; }

echo "== scripts/release.sh, signing"
dist=$work/dist
# Traced (set -x), and with osslsigncode behind a stand-in that records the
# environment and the command line it was given: the password must show in
# none of them. Its temporary files go to a folder of the test's own.
# release.sh takes the password from the environment, as a user hands it over,
# and out of it before it runs anything: here it is exported in the subshell
# that sources release.sh, with no program started in between, so that it
# reaches a program's environment only if release.sh fails to take it out.
mkdir "$work/bin" "$work/tmp"
printf '#!/bin/sh\nenv >>"%s"\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$work/signer-environment" \
  "$work/signer-arguments" "$(command -v osslsigncode)" >"$work/bin/osslsigncode"
chmod +x "$work/bin/osslsigncode"
(
  SERVICELAUNCHER_SIGN_PASSWORD=$password
  export SERVICELAUNCHER_SIGN_PASSWORD SERVICELAUNCHER_SIGN_PFX=$pfx SERVICELAUNCHER_DIST_DIR=$dist \
    PATH=$work/bin:$PATH TMPDIR=$work/tmp
  set -x
  source scripts/release.sh && release
) 2>"$work/trace" | sed 's/^/   /'
[ "${PIPESTATUS[0]}" -eq 0 ] || { tail -n 40 "$work/trace" >&2; echo "The signed release failed." >&2; exit 1; }
check "the release traced with set -x: the trace does not show the signing password" \
  none_holds_password "$work/trace"
check "osslsigncode ran, and its environment does not hold the signing password" \
  recorded_without_password "$work/signer-environment"
check "osslsigncode ran, and its command line does not hold the signing password" \
  recorded_without_password "$work/signer-arguments"
check "no file the release left, in its temporary folder, the build trees or the release, holds the password" \
  none_holds_password "$work/tmp" "$dist" build/release-x86 build/release-x64
folders=("$dist"/ServiceLauncher-*/)
folder=${folders[0]%/}

# A copy of exe $1 as $2 with one byte of its code section inverted.
tamper() {
  local offset byte
  offset=$(x86_64-w64-mingw32-objdump -h "$1" | awk '$2 == ".text" { print $6 }')
  offset=$((16#$offset + 4096))
  cp "$1" "$2"
  byte=$(od -An -tu1 -j "$offset" -N1 "$2" | tr -d ' ')
  printf '%b' "\\$(printf '%03o' $((byte ^ 0xFF)))" | dd of="$2" bs=1 seek="$offset" conv=notrunc status=none
  ! cmp -s "$1" "$2"
}

# The bytes are those of the unsigned build, and of what SHA256SUMS.unsigned lists.
same_as_unsigned() {
  cmp "$1" "build/release-$2/ServiceLauncher.exe" &&
    grep -qx "$(sha256sum <"$1" | cut -d' ' -f1)  $2/ServiceLauncher.exe" "$folder/SHA256SUMS.unsigned"
}

# osslsigncode accepts exe $1 against the signing certificate, signed with a SHA-256 digest.
verified_sha256() {
  osslsigncode verify -in "$1" -CAfile "$work/signer.pem" >"$work/verify.log" || { cat "$work/verify.log"; return 1; }
  cat "$work/verify.log"
  grep -q '^Message digest algorithm *: SHA256' "$work/verify.log" && grep -qx 'Signature verification: ok' "$work/verify.log"
}

for arch in x86 x64; do
  signed=$folder/$arch/ServiceLauncher.exe
  echo "== The signed $arch exe"
  check "osslsigncode verify accepts it against the signing certificate, SHA-256" \
    verified_sha256 "$signed"
  check "osslsigncode verify refuses it against another certificate" \
    refused osslsigncode verify -in "$signed" -CAfile "$work/stranger.pem"
  check "a copy with one byte of code changed" tamper "$signed" "$work/tampered-$arch.exe"
  check "osslsigncode verify refuses that copy" \
    refused osslsigncode verify -in "$work/tampered-$arch.exe" -CAfile "$work/signer.pem"
  check "osslsigncode remove-signature" \
    osslsigncode remove-signature -in "$signed" -out "$work/removed-$arch.exe"
  check "without its signature it is the unsigned release exe, byte for byte" \
    same_as_unsigned "$work/removed-$arch.exe" "$arch"
done
check "SHA256SUMS lists the signed exes" bash -c "cd '$folder' && sha256sum -c SHA256SUMS"

echo "== The image checks on the signed exes"
images() {
  cmake --preset native >/dev/null && cmake --build --preset native -j "$(nproc)" --target image_tests >/dev/null &&
    build/native/tests/image/image_tests --gtest_brief=1 \
      --exe=x86:"$folder/x86/ServiceLauncher.exe" --exe=x64:"$folder/x64/ServiceLauncher.exe"
}
check "image_tests, x86 and x64" images

# The signed exe's -a restarts the stand-in on the configured port.
restarts_standin() {
  local from
  start_standin "$WORK/service.log" || return 1
  from=$(standin_log_next)
  timeout 120 "${fixed_layout[@]}" "$WINELOADER" "$folder/$WINDOWS_ARCH/ServiceLauncher.exe" -a || return 1
  standin_restarted "$from"
}

wine_archs=(x64)
if wine_runs_x86; then
  wine_archs=(x86 x64)
else
  echo "== Wine, x86: not run, $X86_UNAVAILABLE; the x64 run stands as the proof."
fi
for arch in "${wine_archs[@]}"; do
  echo "== Wine: the signed $arch exe restarts the stand-in service"
  use_windows_arch "$arch"
  if ! build_tree "windows-$arch" standin_service standin_ctl || ! use_wine_work signing; then
    check "building the stand-in and making a Wine prefix" false
    continue
  fi
  start_wine_session
  wine_server=1
  check "-a restarts the stand-in on $standin_port ($arch)" restarts_standin
  remove_standin
  end_wine_session 2>/dev/null || true
  wine_server=
done

echo
if [ "$failures" -ne 0 ]; then
  echo "signing-test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "signing-test.sh: every check passed"
