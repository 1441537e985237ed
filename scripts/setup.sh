#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs that are not installed yet. Idempotent: it
# asks dpkg first and calls apt-get only for what is missing. Run as root or with sudo available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config libxcb1-dev libx11-dev
  qt6-base-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-format
  xvfb xauth xdotool xclip imagemagick python3
  valgrind
  dpkg-dev file lintian appstream desktop-file-utils
  librsvg2-bin icoutils
)
if [ "$#" -gt 0 ]; then
  packages+=("$@")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
