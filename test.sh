#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# the map reader and the reply path for a bounded time each, builds the Debian package and checks
# it (lintian, validators, the install test, piuparts in a Debian 12 chroot: about 5 minutes),
# runs every test, then the tests of what works on more than one thread (the engine, the links,
# the worker, the window) under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh

jobs=$(nproc)
cmake --preset asan
cmake --build --preset asan -j "$jobs"

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz

# Before the suite, whose summary closes the run.
bash scripts/package.sh --check

ctest --preset asan -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
