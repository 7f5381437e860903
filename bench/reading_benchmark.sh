#!/usr/bin/env bash
# The reading of a large data file: qarto against numpy.loadtxt on the same
# file of N records of two columns (default 1 000 000, the exponential model
# of bench/generate_data.py), side by side in one run, best of three each.
#
#   qarto          the whole process on an analysis that reads the file and
#                  stops before the fit: its model uses no parameter, so the
#                  run ends at the program check ("You must use some
#                  parameters.") after every record has been read, converted
#                  and stored and each variable's range kept.  Process start,
#                  compiling and the listing are in its time.
#   loadtxt        numpy.loadtxt(file) alone, timed inside the Python process
#                  (interpreter start and the import of numpy not counted).
#   python+loadtxt the whole Python process: start, import numpy, loadtxt.
#
# Peak memory (maximum resident set) is given for the whole processes.  The
# Python side is Debian's /usr/bin/python3 with python3-numpy, installed
# with apt-get when missing.
#
# usage: bench/reading_benchmark.sh [path/to/qarto] [N]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=${1:-$root/build/qarto}
n=${2:-1000000}
[[ -x $exe ]] || { echo "reading_benchmark: no executable at $exe" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
python=/usr/bin/python3

if ! "$python" -c 'import numpy' 2>/dev/null; then
  echo "reading_benchmark: installing python3-numpy" >&2
  apt-get install -y python3-numpy >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$root/bench/generate_data.py" "$work" "$n" >/dev/null
data=$work/exponential-$n.dat
cat >"$work/read.qvf" <<QVF
VARIABLES x, y;
PARAMETERS a;
DATA "exponential-$n.dat";
FUNCTION y = x;
QVF
cat >"$work/loadtxt.py" <<'PY'
import sys, time
import numpy
start = time.perf_counter()
table = numpy.loadtxt(sys.argv[1])
print("%.6f %d" % (time.perf_counter() - start, table.shape[0]))
PY

# Seconds (wall clock, to the millisecond) and peak kilobytes of one whole
# process; its standard output goes to $work/out.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time" "$@" </dev/null >"$work/out" 2>/dev/null || true
  end=$(date +%s%N)
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }') $(cat "$work/time")"
}

# One untimed pass of each, so that the file is in the page cache.
(cd "$work" && "$exe" read.qvf </dev/null >/dev/null 2>&1 || true)
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" "$work/loadtxt.py" "$data" >/dev/null

best() { sort -g | head -1; }
qarto_times=() ; qarto_memory=0
python_times=() ; python_memory=0
loadtxt_times=()
for round in 1 2 3; do
  read -r t m < <(cd "$work" && measure "$exe" read.qvf)
  qarto_times+=("$t"); ((m > qarto_memory)) && qarto_memory=$m
  grep -q "Number of observations\|You must use some parameters" "$work/read.lst" ||
    { echo "reading_benchmark: qarto did not read the file" >&2; exit 1; }
  read -r t m < <(measure env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" "$work/loadtxt.py" "$data")
  python_times+=("$t"); ((m > python_memory)) && python_memory=$m
  read -r inner rows <"$work/out"
  loadtxt_times+=("$inner")
  [[ $rows == "$n" ]] || { echo "reading_benchmark: loadtxt read $rows rows" >&2; exit 1; }
done

q=$(printf '%s\n' "${qarto_times[@]}" | best)
l=$(printf '%s\n' "${loadtxt_times[@]}" | best)
p=$(printf '%s\n' "${python_times[@]}" | best)
size=$(stat -c %s "$data")
echo "Reading $n records of two columns ($((size / 1000000)) MB), best of three:"
printf '  %-16s %8.3f s  peak %6d MB\n' "qarto" "$q" $((qarto_memory / 1024))
printf '  %-16s %8.3f s\n' "loadtxt" "$l"
printf '  %-16s %8.3f s  peak %6d MB\n' "python+loadtxt" "$p" $((python_memory / 1024))
awk -v q="$q" -v l="$l" 'BEGIN { printf "  qarto / loadtxt: %.2f (target at most 1)\n", q / l }'
