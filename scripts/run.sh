#!/usr/bin/env bash
# Builds the emulator and starts it from the build tree's run directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset default
# Only what the emulator needs to run (the run folder), not the tests.
cmake --build --preset default -j "$(nproc)" --target r740_run

run=build/run
exec "$run/Dorvane" "$@"
