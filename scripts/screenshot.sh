#!/usr/bin/env bash
# Re-makes docs/screenshot.png (the window connected to the simulator on "sim0" after a group read
# of the demo map) and docs/calibration.png (a calibration run of "R2" in progress), drawn on a
# virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kvb10cfg_screenshot kvb10sim kvb_maps
bin=build/release/bin

# A private runtime directory: the simulator publishes "sim0" there and the window finds it there.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
"$bin/kvb10sim" --name sim0 "$bin/demo.dat" >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
  [ -e "$runtime/kvb10cfg/ports/sim0" ] && break
  sleep 0.1
done

mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" "$bin/kvb10cfg_screenshot" sim0 demo.dat docs/screenshot.png
xvfb-run -a -s "-screen 0 1280x800x24" "$bin/kvb10cfg_screenshot" sim0 demo.dat docs/calibration.png --calibration
echo "docs/screenshot.png and docs/calibration.png written"
