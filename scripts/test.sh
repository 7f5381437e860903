#!/usr/bin/env bash
# Builds QARTO and runs every test: a normal build, a build whose
# interpreter dispatches its steps through a switch (the portable dispatch,
# in standard C++ alone), then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz target for a fixed, small
# number of runs.  Installs a missing build or test dependency (the
# picture and page renderers and their fonts among them) from Debian's
# packages and says which.
#
# The compilers' and the tests' output goes to a log in each build
# directory; the screen shows a line for each step, every warning, every
# failing test in full, and at the end one summary line per build.  A
# warning fails the run as a failing test does.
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
# The printed pages' tests check the PDF with qpdf and render it with
# poppler, whose Helvetica is URW's metric twin of it.
need qpdf "command -v qpdf"
need poppler-utils "command -v pdftoppm && command -v pdfinfo"
need fonts-urw-base35 "dpkg -s fonts-urw-base35"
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
summaries=()
failed=0

# Builds in $1 with its log there; shows the warnings and the errors.
build_quietly() {
  local dir=$1 name=$2
  if ! cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "$name: the build failed"
    exit 1
  fi
  if grep -q "warning:" "$dir/build.log"; then
    grep -v -E '^\[ *[0-9]+%\]' "$dir/build.log"
    echo "$name: the build has warnings"
    failed=1
  fi
}

# Runs the tests of a build quietly; shows the failing ones in full and
# records the build's summary line.
run_tests() {
  local dir=$1 name=$2 log=$1/ctest.log
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" || true
    failed=1
  fi
  local total failures skipped
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log")
  failures=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$log")
  skipped=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [ -z "$total" ] || [ -z "$failures" ]; then
    cat "$log"
    summaries+=("$name: the tests did not run")
    failed=1
    return
  fi
  summaries+=("$name: $((total - failures - skipped)) passed, $failures failed, $skipped skipped")
}

for config in release portable asan; do
  dir=build-test-$config
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$config" = portable ] && flags+=(-DQARTO_PORTABLE_DISPATCH=ON)
  [ "$config" = asan ] && flags+=(-DQARTO_SANITIZE=ON)
  echo "== $config build"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  build_quietly "$dir" "$config"
  echo "== $config tests"
  run_tests "$dir" "$config"
done

echo "== fuzz build"
cmake -S tests/fuzz -B build-test-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
build_quietly build-test-fuzz fuzz
echo "== fuzz runs"
rm -rf build-test-fuzz/seeds build-test-fuzz/corpus build-test-fuzz/findings
tests/fuzz/make_corpus.sh build-test-fuzz/seeds
mkdir -p build-test-fuzz/corpus build-test-fuzz/findings
# A fixed number of runs from a fixed seed: every seed, then mutations of them.
if build-test-fuzz/qarto_fuzz -runs=3000 -seed=1 -max_len=8192 -timeout=60 -rss_limit_mb=4096 \
  -dict=tests/fuzz/qarto.dict -artifact_prefix=build-test-fuzz/findings/ \
  build-test-fuzz/corpus build-test-fuzz/seeds >build-test-fuzz/fuzz.log 2>&1; then
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' build-test-fuzz/fuzz.log)
  summaries+=("fuzz: ${runs:-0} passed, 0 failed")
else
  cat build-test-fuzz/fuzz.log
  summaries+=("fuzz: a run failed; its input is in build-test-fuzz/findings")
  failed=1
fi

printf '%s\n' "${summaries[@]}"
exit $failed
