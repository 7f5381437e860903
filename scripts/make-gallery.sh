#!/usr/bin/env bash
# Makes the manual's pictures from the examples: every plot of
# cooling-curve.qvf (PLOT, RPLOT, NPLOT) and repeated-doses.qvf (SPLOT), in
# the paper look and in the screen look, rendered to PNG with rsvg-convert
# into docs/images as <example>-<n>-<look>.png.
#
#   scripts/make-gallery.sh [QARTO] [--chromium DIRECTORY]
#
# QARTO is the program to run (build/qarto by default, built when missing).
# With --chromium the same pictures are also rendered by headless Chromium
# into DIRECTORY, to compare the two renderers; those are not committed.
set -euo pipefail
cd "$(dirname "$0")/.."

qarto=build/qarto
chromium_dir=
while [ $# -gt 0 ]; do
  case $1 in
    --chromium) chromium_dir=$2; shift 2 ;;
    *) qarto=$1; shift ;;
  esac
done

if ! command -v rsvg-convert >/dev/null; then
  echo "make-gallery.sh: installing missing package librsvg2-bin"
  apt-get install -y librsvg2-bin >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y librsvg2-bin; }
fi
if [ ! -x "$qarto" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARTO_TESTS=OFF >/dev/null
  cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target qarto
fi
qarto=$(readlink -f "$qarto")
images=$PWD/docs/images
mkdir -p "$images"
[ -n "$chromium_dir" ] && mkdir -p "$chromium_dir" && chromium_dir=$(readlink -f "$chromium_dir")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sandbox=()
# Chromium refuses to run as root inside its sandbox.
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)

for look in paper screen; do
  for example in cooling-curve repeated-doses; do
    rm -rf "$work/run"
    mkdir -p "$work/run"
    cp -r examples/. "$work/run/"
    (cd "$work/run" && QARTO_PLOT_STYLE=$look "$qarto" "$example" </dev/null >/dev/null)
    for svg in "$work/run/$example"-*.svg; do
      number=${svg##*-}
      number=${number%.svg}
      png=$example-$number-$look.png
      rsvg-convert -o "$images/$png" "$svg"
      echo "docs/images/$png"
      if [ -n "$chromium_dir" ]; then
        profile=$(mktemp -d)
        chromium --headless --disable-gpu "${sandbox[@]}" --disable-background-networking \
          --disable-component-update --disable-sync --no-first-run --user-data-dir="$profile" \
          --screenshot="$chromium_dir/$png" --window-size=640,480 "file://$svg" >/dev/null 2>&1
        rm -rf "$profile"
        echo "$chromium_dir/$png"
      fi
    done
  done
done
