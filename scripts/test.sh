#!/usr/bin/env bash
# Builds QARTO and runs every test: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.  Installs a missing
# build dependency from Debian's packages and says which.
set -euo pipefail
cd "$(dirname "$0")/.."

need() {
  local package=$1 probe=$2
  if ! eval "$probe" >/dev/null 2>&1; then
    echo "test.sh: installing missing package $package"
    apt-get install -y "$package" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$package"; }
  fi
}
need cmake "command -v cmake"
need g++ "command -v g++"
need make "command -v make"
need libgtest-dev "test -f /usr/include/gtest/gtest.h"

jobs=$(nproc 2>/dev/null || echo 2)
for config in release asan; do
  dir=build-test-$config
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$config" = asan ] && flags+=(-DQARTO_SANITIZE=ON)
  echo "== $config build"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $config tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
echo "test.sh: all tests passed"
