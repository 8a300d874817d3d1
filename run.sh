#!/usr/bin/env bash
# Installs what is missing, builds a release of what it runs (the window, the simulator, the maps)
# and starts the tool.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kvb10cfg kvb10sim kvb_maps

# The tool needs a display; the simulator stands in for a transducer on the virtual port "sim0".
bin=build/release/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
  echo "Run the tool on a virtual display instead:  xvfb-run -a ./run.sh" >&2
  exit 1
fi

# The simulator and the tool find each other's virtual port through the runtime directory.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/kvb10cfg-runtime-$(id -u)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

"$bin/kvb10sim" --name sim0 "$bin/demo.dat" >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT

echo 'Simulator ready on "sim0". In the window: "Port szer:" sim0, "Typ:" demo.dat, then double-click a register.'
"$bin/kvb10cfg"
