#!/usr/bin/env bash
# Makes wine ready to run 32-bit Windows programs, as 64-bit Windows runs them (WoW64), where this
# machine can run 32-bit x86 code, and tells whether it can: exit status 0 where wine runs 32-bit
# programs, 1 with one line naming the cause where it cannot.
#
# wine runs a 32-bit Windows program through its 32-bit side, wine32:i386 (multiarch), which is a
# 32-bit x86 Linux program. Not every kernel runs those (one built without IA32 emulation answers
# "Exec format error"), and where it does not, wine32 installed is worse than none: /usr/bin/wine
# then starts every program through it, the 64-bit ones too, and none runs. So the 32-bit C
# library goes in first, and wine32 only once its loader has run.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -qq
fi
bash scripts/setup.sh libc6:i386 >&2
if ! failure=$(/lib/ld-linux.so.2 --help 2>&1 >/dev/null); then
  echo "windows 32-bit: not run under wine: this machine's kernel runs no 32-bit x86 program" \
       "(/lib/ld-linux.so.2: ${failure##*: }), which wine needs for 32-bit Windows programs"
  exit 1
fi
bash scripts/setup.sh wine32:i386 >&2
