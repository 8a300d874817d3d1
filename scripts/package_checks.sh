#!/usr/bin/env bash
# The checks of a built package (scripts/package.sh --check): lintian, the desktop entry and
# AppStream validators, the install test on this machine and, unless "fast" is given, piuparts'
# install-and-purge test in a clean Debian 12 chroot.
# Usage: scripts/package_checks.sh PACKAGE.deb [all|fast]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$1
mode=${2:-all}

echo "== lintian"
lintian --fail-on error,warning --info "$deb"

echo "== desktop entry and AppStream metadata"
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/kvb10cfg.desktop"
metainfo=$(echo "$contents"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --explain "$metainfo"
version=$(dpkg-deb -f "$deb" Version)
if ! grep -q "<release version=\"$version\"" "$metainfo"; then
  echo "The AppStream metadata has no release $version: add it to data/kvb10cfg.metainfo.xml." >&2
  exit 1
fi

echo "== install test"
bash scripts/package_install_test.sh "$deb"

[ "$mode" = fast ] && exit 0
echo "== piuparts (Debian 12 chroot)"
# The chroot comes from the Debian mirror this machine's apt already uses.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Origin: Debian' | sort -u | head -n 1)
piuparts --distribution=bookworm ${mirror:+--mirror="$mirror main"} --warn-on-debsums-errors "$deb"
