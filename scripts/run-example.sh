#!/usr/bin/env bash
# Builds qarto and runs the getting-started example in build/example; shows
# what the run shows on the screen, which is the listing and where it went.
# The compiler's output goes to build/build.log and is shown only when the
# build fails.  Installs a missing build tool from Debian's packages.
set -euo pipefail
cd "$(dirname "$0")/.."

need() {
  local package=$1 command=$2
  if ! command -v "$command" >/dev/null 2>&1; then
    echo "run-example.sh: installing missing package $package"
    apt-get install -y "$package" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$package" >/dev/null; }
  fi
}
need cmake cmake
need g++ g++
need make make

mkdir -p build
echo "Configuring..."
if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARTO_TESTS=OFF >build/configure.log 2>&1; then
  cat build/configure.log
  exit 1
fi
echo "Building qarto..."
if ! cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target qarto >build/build.log 2>&1; then
  cat build/build.log
  exit 1
fi
echo "Running examples/getting-started.qvf in build/example..."
echo
mkdir -p build/example
cp examples/getting-started.qvf build/example/
cd build/example
status=0
../qarto getting-started.qvf || status=$?
echo
echo "qarto ended with exit status $status; the listing is build/example/getting-started.lst"
exit $status
