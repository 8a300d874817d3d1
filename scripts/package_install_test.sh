#!/usr/bin/env bash
# Installs the package on this machine, runs the installed kvb10cli against the installed kvb10sim
# on a shared map, drives the installed window on a virtual display through a register read (the
# end-to-end test with KVB_E2E_INSTALLED_PROGRAM), then purges the package and checks that it left
# nothing behind. A kvb10cfg the user installed is never touched: the test is then skipped.
# Usage: scripts/package_install_test.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")

if dpkg-query -W -f='${Status}' kvb10cfg 2>/dev/null | grep -q ' installed$'; then
  echo "kvb10cfg is installed on this machine; the install test would remove it: skipped."
  exit 0
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

# The window is driven by the end-to-end test program of the sanitizer build.
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)" --target e2e_window_test

# Files of the package anywhere in the system's trees (apt's download cache aside).
package_files() {
  find /usr /etc /var /opt -path /var/cache/apt -prune -o -iname '*kvb10*' -print 2>/dev/null | sort
}

scratch=$(mktemp -d)
sim=
cleanup() {
  [ -n "$sim" ] && { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
  if dpkg-query -W -f='${Status}' kvb10cfg 2>/dev/null | grep -q ' installed$'; then
    "${sudo_cmd[@]}" apt-get purge -y -q kvb10cfg </dev/null >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

before=$(package_files)
"${sudo_cmd[@]}" apt-get install -y -q "$deb" </dev/null

for program in kvb10cfg kvb10cli kvb10sim kvb10map; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || { echo "$program is not in /usr/bin" >&2; exit 1; }
  man -w "$program" >/dev/null
done
maps=/usr/share/kvb10cfg/maps
[ -f "$maps/demo.dat" ] || { echo "no $maps/demo.dat" >&2; exit 1; }

echo "-- the installed kvb10cli reads the installed kvb10sim"
mkdir -m 700 "$scratch/runtime" "$scratch/home"
port="pkgtest$$"
HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime /usr/bin/kvb10sim --name "$port" "$maps/demo.dat" \
  >"$scratch/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do
  [ -e "$scratch/runtime/kvb10cfg/ports/$port" ] && break
  sleep 0.1
done
reply=$(HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime \
  /usr/bin/kvb10cli --port "$port" --map "$maps/demo.dat" read Pomiary </dev/null)
echo "$reply"
grep -q $'^SIG\t' <<<"$reply" || { echo "kvb10cli read no SIG" >&2; exit 1; }
kill "$sim"
wait "$sim" 2>/dev/null || true
sim=

echo "-- the installed window reads a register on a virtual display"
KVB_E2E_INSTALLED_PROGRAM=/usr/bin/kvb10cfg ctest --preset asan -R '^WindowEndToEnd\.' --timeout 200

echo "-- purge"
"${sudo_cmd[@]}" apt-get purge -y -q kvb10cfg </dev/null
after=$(package_files)
if [ "$before" != "$after" ]; then
  echo "The package left files behind:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
echo "Install test passed: installed, used, purged, nothing left."
