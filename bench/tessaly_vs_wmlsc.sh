#!/usr/bin/env bash
# Times Kannel's wmlsc and our wmlsc-r740 on the sources that tessaly_bench
# compiles, one process per compilation for both, and prints source bytes
# per second, after checking that our units are the ones kept beside the
# compiler's tests. Usage: bench/tessaly_vs_wmlsc.sh [BUILD_DIR] [REPEATS]
set -euo pipefail

build=${1:-build}
repeats=${2:-20}
bench="$build/bench/tessaly_bench"
ours="$build/run/wmlsc-r740"
for tool in "$bench" "$ours"; do
  [[ -x "$tool" ]] || { echo "missing $tool (build tessaly_bench and tessaly_wmlsc)" >&2; exit 2; }
done
command -v wmlsc >/dev/null || { echo "missing wmlsc (apt-get install kannel)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-sources="$work"

# time_tool NAME COMMAND...: compiles every source $repeats times.
time_tool() {
  local name=$1; shift
  local total_bytes=0 start end
  start=$(date +%s%N)
  for src in "$work"/gen_*.wmls; do
    local size
    size=$(stat -c %s "$src")
    for ((i = 0; i < repeats; i++)); do
      "$@" "$src" >/dev/null
      total_bytes=$((total_bytes + size))
    done
  done
  end=$(date +%s%N)
  local ns=$((end - start))
  awk -v n="$name" -v b="$total_bytes" -v ns="$ns" \
    'BEGIN { printf "%-12s %10d bytes in %8.3f s: %12.0f bytes/s\n", n, b, ns / 1e9, b * 1e9 / ns }'
}

ls -l "$work"/gen_*.wmls | awk '{print $5, $9}'

# Our units must be the ones kept beside the compiler's tests, byte for byte.
units="$(dirname "$0")/../ph_sim/tessaly/tests/units"
for src in "$work"/gen_*.wmls; do
  name=$(basename "$src" .wmls)
  "$ours" -o "$work/$name.wmlsc" "$src"
  cmp -s "$work/$name.wmlsc" "$units/$name.wmlsc" || { echo "$name: unit differs from $units/$name.wmlsc" >&2; exit 1; }
done
echo "units identical to $units"
time_tool "kannel" wmlsc
time_tool "wmlsc-r740" "$ours" -o "$work/out.wmlsc"
