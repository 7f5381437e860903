#!/usr/bin/env bash
# Builds QARTO and runs every test: a normal build, a build whose
# interpreter dispatches its steps through a switch (the portable dispatch,
# in standard C++ alone), then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz target for a fixed, small
# number of runs.  Installs a missing build or test dependency (the picture
# renderer and its font among them) from Debian's packages and says which.
set -euo pipefail
cd "$(dirname "$0")/.."

need() {
  local package=$1 probe=$2
  if ! eval "$probe" >/dev/null 2>&1; then
    echo "test.sh: installing missing package $package"
    apt-get install -y "$package" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$package"; }
  fi
}

# Whether clang links a libFuzzer target with both sanitizers.
fuzzer_links() {
  local probe
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe"
  local status=$?
  rm -rf "$probe"
  return $status
}

need cmake "command -v cmake"
need g++ "command -v g++"
need make "command -v make"
need libgtest-dev "test -f /usr/include/gtest/gtest.h"
need clang "command -v clang++"
need libclang-rt-14-dev fuzzer_links
# The rendering test draws the plot pictures with a real renderer and reads
# their pixels; its checks of text need a sans-serif font to be installed.
need python3 "command -v python3"
need librsvg2-bin "command -v rsvg-convert"
need fonts-dejavu-core "test -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# A sanitizer report ends the process that made it with an abort, so every
# test that runs it (in process or as the qarto executable) fails.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

jobs=$(nproc 2>/dev/null || echo 2)
for config in release portable asan; do
  dir=build-test-$config
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$config" = portable ] && flags+=(-DQARTO_PORTABLE_DISPATCH=ON)
  [ "$config" = asan ] && flags+=(-DQARTO_SANITIZE=ON)
  echo "== $config build"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $config tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

echo "== fuzz build"
cmake -S tests/fuzz -B build-test-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-test-fuzz -j "$jobs"
echo "== fuzz runs"
rm -rf build-test-fuzz/seeds build-test-fuzz/corpus build-test-fuzz/findings
tests/fuzz/make_corpus.sh build-test-fuzz/seeds
mkdir -p build-test-fuzz/corpus build-test-fuzz/findings
# A fixed number of runs from a fixed seed: every seed, then mutations of them.
build-test-fuzz/qarto_fuzz -runs=3000 -seed=1 -max_len=8192 -timeout=60 -rss_limit_mb=4096 \
  -dict=tests/fuzz/qarto.dict -artifact_prefix=build-test-fuzz/findings/ \
  build-test-fuzz/corpus build-test-fuzz/seeds
echo "test.sh: all tests passed"
