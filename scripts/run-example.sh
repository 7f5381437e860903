#!/usr/bin/env bash
# Builds qarto and runs the getting-started example; prints its listing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v cmake >/dev/null || { echo "run-example.sh: installing missing package cmake"; apt-get install -y cmake; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARTO_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target qarto
mkdir -p build/example
cp examples/getting-started.qvf build/example/
cd build/example
../qarto getting-started.qvf
echo
echo "---- listing written to build/example/getting-started.lst ----"
cat getting-started.lst
