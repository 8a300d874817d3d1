#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing; with the
# argument "package", also those that build and check the Debian package (scripts/package.sh).
# Works as root with no standard input; uses sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev nlohmann-json3-dev python3-pymodbus socat
  qt6-base-dev libxkbcommon-dev qt6-translations-l10n
  fonts-dejavu-core fonts-croscore
  xvfb xauth openbox xdotool imagemagick x11-utils
  clang-14 libclang-rt-14-dev
)
if [ "${1:-}" = package ]; then
  packages+=(debhelper dpkg-dev lintian desktop-file-utils appstream piuparts debootstrap man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}" </dev/null
fi
