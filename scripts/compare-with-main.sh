#!/usr/bin/env bash
# compare-with-main.sh - the differential check: the executable built from an
# earlier revision against the one built from the current tree, run by run,
# byte for byte.
#
# Usage: scripts/compare-with-main.sh [-n COUNT] [-s SEED] [-j JOBS] [-t SECONDS] [-k] [-r] [-x] [REV [NEWREV]]
#
#   REV      the revision to compare with.  By default the previous main: the
#            merge-base of HEAD and main, or, when HEAD is on main already
#            (that merge-base is HEAD itself), HEAD's first parent.  REV=HEAD
#            compares the working tree with its own last commit.
#   NEWREV   compare with this revision instead of the working tree.
#   -n COUNT generated analyses to run (default 3000; 0 runs only the
#            examples and the fixtures)
#   -s SEED  seed of the generator (default 1); the same seed writes the same
#            analyses
#   -j JOBS  runs at the same time (default 2, and never more: the machines
#            this runs on have two cores)
#   -t SECS  time limit of one run of one executable (default 60)
#   -k       keep the work directory even when nothing differs
#   -r       run each executable twice in its copy and compare the second
#            run, which finds the listing, outputs and pictures of the first
#            (a user's rerun: files written over, not made new)
#   -x       the generated analyses fit with exact derivatives: each starts
#            with "DERIVATIVES EXACT;" (REV must know the statement)
#
# Both trees are built alike (RelWithDebInfo, no tests, ccache when it is
# there) under build-compare/ in the tree: a revision from `git archive`
# into build-compare/ref-<commit>, which is reused while that commit's
# executable is there, and the working tree itself, with its uncommitted
# changes, into build-compare/current.
#
# The runs, always from the working tree whichever executables are compared:
# every .qvf under examples/ and tests/fixtures/, each in a fresh copy of its
# directory, then COUNT analyses written by scripts/generate_analyses.py,
# each in a fresh copy of its own directory.
# Each executable runs with standard input from /dev/null (so no plot waits
# for a key), LC_ALL=C and QARTO pointing at the tree's share/ (so both read
# the same font file).  A run is the same when its standard output, standard
# error, exit status and the whole directory after it (listing, output
# files, parameter files, SVG pictures, PostScript pages, and every other
# file it wrote or left) are byte for byte the same on both sides.
#
# Output: one line per differing run with a short diff under it, a line for
# every run that crashed or timed out on either side, and the summary
# "compare-with-main: N runs, D differ".  Exit status: 0 when all runs are
# the same and none crashed or timed out, 1 when any differ, 2 when none
# differ but some crashed or timed out, 3 when a build or the set-up failed.
# The work directory is kept (and named) whenever a run differs or crashed.
set -uo pipefail

count=3000 seed=1 jobs=2 timeout_secs=60 keep=0 rerun=0 exact=()
# usage STATUS: prints the comment at the top of this file and exits.
usage() { sed -n '2,/^set /{/^#/s/^# \{0,1\}//p;}' "$0"; exit "$1"; }
while [ $# -gt 0 ]; do
  case $1 in
    -n) count=${2:?}; shift 2 ;;
    -s) seed=${2:?}; shift 2 ;;
    -j) jobs=${2:?}; shift 2 ;;
    -t) timeout_secs=${2:?}; shift 2 ;;
    -k) keep=1; shift ;;
    -r) rerun=1; shift ;;
    -x) exact=(--exact); shift ;;
    -h|--help) usage 0 ;;
    -*) echo "compare-with-main: unknown option $1" >&2; usage 3 ;;
    *) break ;;
  esac
done
[ $# -le 2 ] || usage 3
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
[ "$jobs" -le 2 ] || jobs=2

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 3

say() { echo "compare-with-main: $*"; }
fail() { echo "compare-with-main: $*" >&2; exit 3; }

# The revision to compare with.
new_rev=${2:-}
if [ $# -ge 1 ]; then
  rev=$1
else
  rev=$(git merge-base HEAD main 2>/dev/null) || fail "no branch main here; name the revision to compare with"
  [ "$rev" = "$(git rev-parse HEAD)" ] && rev=HEAD~1
fi
sha=$(git rev-parse --verify --quiet "$rev^{commit}") || fail "no such revision: $rev"
if [ -n "$new_rev" ]; then
  new_sha=$(git rev-parse --verify --quiet "$new_rev^{commit}") || fail "no such revision: $new_rev"
  say "comparing $(git log -1 --format='%h %s' "$sha") with $(git log -1 --format='%h %s' "$new_sha")"
else
  say "comparing $(git log -1 --format='%h %s' "$sha") with the working tree"
fi

cmake_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARTO_TESTS=OFF -DQARTO_BENCH=OFF)
command -v ccache >/dev/null 2>&1 && cmake_flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# build SOURCE_DIR BUILD_DIR LOG: configures and builds the qarto target.
build() {
  { cmake -S "$1" -B "$2" "${cmake_flags[@]}" && cmake --build "$2" -j 2 --target qarto; } >"$3" 2>&1
}

started=$(date +%s)
compare_dir=$root/build-compare
mkdir -p "$compare_dir" || fail "cannot make $compare_dir"

# build_revision COMMIT: builds a commit once, into build-compare/ref-COMMIT.
build_revision() {
  local dir=$compare_dir/ref-$1
  if [ ! -x "$dir/build/qarto" ] || [ ! -f "$dir/built" ]; then
    say "building ${1:0:12} in ${dir#"$root"/}"
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git archive "$1" | tar -x -C "$dir/src" || fail "git archive of $1 failed"
    build "$dir/src" "$dir/build" "$dir/build.log" || { tail -20 "$dir/build.log" >&2; fail "the build of $1 failed"; }
    touch "$dir/built"
  fi
}

build_revision "$sha"
ref_exe=$compare_dir/ref-$sha/build/qarto
if [ -n "$new_rev" ]; then
  build_revision "$new_sha"
  new_exe=$compare_dir/ref-$new_sha/build/qarto
else
  say "building the working tree in build-compare/current"
  new_exe=$compare_dir/current/qarto
  build "$root" "$compare_dir/current" "$compare_dir/current.log" || { tail -20 "$compare_dir/current.log" >&2; fail "the build of the working tree failed"; }
fi
built=$(date +%s)

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-with-main.XXXXXX") || fail "no temporary directory"
mkdir -p "$work/runs" "$work/results"

# The list of runs, one a line: number, directory, analysis file, label.
list=$work/list
n=0
while IFS= read -r qvf; do
  n=$((n + 1))
  printf '%05d\t%s\t%s\t%s\n' "$n" "$root/$(dirname "$qvf")" "$(basename "$qvf")" "$qvf"
done < <(find examples tests/fixtures -name '*.qvf' | LC_ALL=C sort) >"$list"
if [ "$count" -gt 0 ]; then
  python3 "$root/scripts/generate_analyses.py" "${exact[@]}" "$count" "$seed" "$work/generated" || fail "the generator failed"
  for dir in "$work"/generated/*/; do
    name=$(basename "$dir")
    n=$((n + 1))
    printf '%05d\t%s\t%s\t%s\n' "$n" "${dir%/}" "$name.qvf" "generated/$name/$name.qvf"
  done >>"$list"
fi
say "$n runs of each executable, $jobs at a time, at most $timeout_secs s each"

export REF_EXE=$ref_exe NEW_EXE=$new_exe WORK=$work TIMEOUT_SECS=$timeout_secs RERUN=$rerun
export QARTO=$root/share LC_ALL=C

# run_one LINE: runs both executables on one analysis in fresh copies of its
# directory and writes the verdict to $WORK/results/NUMBER: nothing for a run
# that is the same on both sides, else a headline and a short diff.
run_one() {
  local id dir file label
  IFS=$'\t' read -r id dir file label <<<"$1"
  local base=$WORK/runs/$id side exe
  for side in ref new; do
    exe=$REF_EXE
    [ $side = new ] && exe=$NEW_EXE
    mkdir -p "$base/$side"
    cp -R "$dir/." "$base/$side/"
    if [ "$RERUN" = 1 ]; then
      (cd "$base/$side" && exec timeout -k 5 "$TIMEOUT_SECS" "$exe" "$file" </dev/null >/dev/null 2>&1)
    fi
    (cd "$base/$side" && exec timeout -k 5 "$TIMEOUT_SECS" "$exe" "$file" </dev/null \
       >"$base/$side.stdout" 2>"$base/$side.stderr")
    echo $? >"$base/$side.status"
  done
  local ref_status new_status parts="" report=""
  ref_status=$(cat "$base/ref.status") new_status=$(cat "$base/new.status")
  if ! cmp -s "$base/ref.stdout" "$base/new.stdout"; then
    parts+=" screen"
    report+=$(diff "$base/ref.stdout" "$base/new.stdout" | head -8 | sed 's/^/    /')$'\n'
  fi
  if ! cmp -s "$base/ref.stderr" "$base/new.stderr"; then
    parts+=" stderr"
    report+=$(diff "$base/ref.stderr" "$base/new.stderr" | head -4 | sed 's/^/    /')$'\n'
  fi
  if [ "$ref_status" != "$new_status" ]; then
    parts+=" exit-status"
    report+="    exit status $ref_status before, $new_status now"$'\n'
  fi
  if ! diff -r -q "$base/ref" "$base/new" >/dev/null 2>&1; then
    parts+=" files"
    report+=$(cd "$base" && diff -r ref new 2>&1 | head -12 | cut -c1-200 | sed 's/^/    /')$'\n'
  fi
  local broken=""
  for side in ref new; do
    local status
    status=$(cat "$base/$side.status")
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      broken+=" $side timed out;"
    elif [ "$status" -gt 128 ]; then
      broken+=" $side died of signal $((status - 128));"
    fi
  done
  {
    [ -n "$parts" ] && printf 'DIFFERS (%s): %s  [%s]\n%s' "${parts# }" "$label" "$base" "$report"
    [ -n "$broken" ] && printf 'CRASHED:%s %s  [%s]\n' "${broken%;}" "$label" "$base"
  } >"$WORK/results/$id"
  [ -z "$parts" ] && [ -z "$broken" ] && rm -rf "$base" && rm -f "$WORK/results/$id"
  return 0
}
export -f run_one

tr '\n' '\0' <"$list" | xargs -0 -n 20 -P "$jobs" bash -c 'for line; do run_one "$line"; done' _

differ=0 crashed=0
for result in "$work"/results/*; do
  [ -e "$result" ] || continue
  cat "$result"
  grep -q '^DIFFERS' "$result" && differ=$((differ + 1))
  grep -q '^CRASHED' "$result" && crashed=$((crashed + 1))
done
finished=$(date +%s)
say "builds took $((built - started)) s, runs $((finished - built)) s"
[ "$crashed" -gt 0 ] && say "$crashed runs crashed or timed out on one side or both"
if [ "$differ" -gt 0 ] || [ "$crashed" -gt 0 ] || [ "$keep" -eq 1 ]; then
  say "work directory kept: $work"
else
  rm -rf "$work"
fi
say "$n runs, $differ differ"
[ "$differ" -gt 0 ] && exit 1
[ "$crashed" -gt 0 ] && exit 2
exit 0
