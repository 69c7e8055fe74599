#!/usr/bin/env bash
# Builds the emulator and starts it from the build tree's run directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset default
cmake --build --preset default -j "$(nproc)"

run=build/run
exec "$run/Dorvane" "$@"
