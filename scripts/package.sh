#!/usr/bin/env bash
# Builds the Debian package build/package/kvb10cfg_VERSION_ARCH.deb with Debian's own tools, from
# a copy of the work tree (so the build leaves nothing in it). With --check it then runs the
# package's checks: lintian, the desktop entry and AppStream validators, the install test on this
# machine, and piuparts' install-and-purge test in a clean Debian 12 chroot. --check-fast leaves
# piuparts out.
set -euo pipefail
cd "$(dirname "$0")/.."

check=none
case "${1:-}" in
  "") ;;
  --check) check=all ;;
  --check-fast) check=fast ;;
  *) echo "usage: scripts/package.sh [--check | --check-fast]" >&2; exit 2 ;;
esac

bash scripts/deps.sh package

version=$(sed -n 's/^project(kvb10cfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "The project's version $version differs from debian/changelog's $changelog_version:" >&2
  echo "add a changelog entry (dch -v $version) before packaging." >&2
  exit 1
fi
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
out=build/package
deb=$out/kvb10cfg_${version}_${arch}.deb

# A fresh copy of the tracked and new files: what a clean clone would build.
rm -rf "$out"
mkdir -p "$out/src"
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$out/src"
(cd "$out/src" && dpkg-buildpackage -b --no-sign -J"$(nproc)")
echo "Built $deb"

[ "$check" = none ] && exit 0
bash scripts/package_checks.sh "$deb" "$check"
