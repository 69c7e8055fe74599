#!/usr/bin/env bash
# Builds every libFuzzer target with clang (the preset "fuzz", build/fuzz) and, given a number of
# seconds, runs each of them that long on a corpus of its own under
# build/fuzz/corpus/<target>. Example: bash scripts/fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-0}
jobs=$(nproc)

cmake --preset fuzz >/dev/null
mapfile -t targets < <(ninja -C build/fuzz -t targets all | grep -v '^cmake_' |
  sed -n 's/^\([a-z0-9_]*_fuzz\): .*/\1/p' | sort -u)
ninja -C build/fuzz -j "$jobs" "${targets[@]}"

((seconds > 0)) || exit 0
for t in "${targets[@]}"; do
  program=$(find build/fuzz -type f -name "$t" -perm -u+x | head -n 1)
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  echo "== $t ($seconds s)"
  "$program" "$corpus" -max_total_time="$seconds" -print_final_stats=1 2>&1 |
    grep -E '^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
done
