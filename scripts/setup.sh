#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian 12 machine and
# makes Wine's 32-bit loader run, so that the x86 exe (the product) can be
# tested: where the kernel cannot execute 32-bit x86 code, it installs qemu's
# user-mode emulator from bookworm-backports (that one package only) and
# registers it with binfmt_misc until the next boot. Does nothing that is
# done. The other scripts do the same by themselves; this one does it alone.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
set_up
