#!/usr/bin/env bash
# Runs every NIST analysis of examples/nist through qarto, one process per
# run, and prints the total wall time and the time per run.  The target is
# under 5 ms per run on average, process start included.
#
# usage: bench/nist_timing.sh [path/to/qarto] [repeats]
# The executable defaults to build/qarto; each analysis is run `repeats`
# times (default 3) and the figures are per run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=${1:-$root/build/qarto}
repeats=${2:-3}
[[ -x $exe ]] || { echo "nist_timing: no executable at $exe" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/nist/*.qvf "$work"/
cd "$work"
files=(*.qvf)

# One untimed pass, so that the executable and the files are in the page cache.
for f in "${files[@]}"; do "$exe" "$f" </dev/null >/dev/null 2>&1 || true; done

failed=0
start=$(date +%s%N)
for ((r = 0; r < repeats; r++)); do
  for f in "${files[@]}"; do
    "$exe" "$f" </dev/null >/dev/null 2>&1 || failed=$((failed + 1))
  done
done
end=$(date +%s%N)

runs=$((${#files[@]} * repeats))
total_ns=$((end - start))
awk -v ns="$total_ns" -v runs="$runs" -v files="${#files[@]}" -v repeats="$repeats" -v failed="$failed" 'BEGIN {
  printf "NIST analyses: %d files x %d repeats = %d runs%s\n", files, repeats, runs,
         failed ? sprintf(" (%d with a non-zero exit code)", failed) : ""
  printf "total wall time: %.3f s\n", ns / 1e9
  printf "time per run:    %.3f ms (target under 5 ms)\n", ns / 1e6 / runs
}'
