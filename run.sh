#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the tool.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/kvb10cli ports
