#!/usr/bin/env bash
# preview.sh -- writes a PNG of the top of every page of the issue into a
# folder, so an editor sees the whole issue at once:
#   scripts/preview.sh [FOLDER]      FOLDER defaults to build/preview
# It builds quorvane-shot in build/ (configuring that tree without tests
# when it has not been configured yet) and runs tools/shot/pages.shot, which
# writes page01.png .. page10.png. QUORVANE_SHOT=PROGRAM takes that
# quorvane-shot instead of building one. Prints the folder.
#
#   scripts/preview.sh --live [PAGE [LINE]]
# opens the reader in a window at once (no question, no splash) at PAGE and
# LINE (default: the page whose source was saved last) and shows every saved
# edit to content/ on the same page and line, within a fraction of a second;
# a build that fails keeps the last good text and runs its faults in the
# ticker in red, and prints them in full here (tools/live). ESC leaves.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--live" ]; then
  shift
  if [ ! -f "$root/build/build.ninja" ]; then
    "$root/scripts/setup.sh" run
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
  fi
  cmake --build "$root/build" --target quorvane-live >/dev/null
  arguments=(--content "$root/content")
  [ $# -ge 1 ] && arguments+=(--page "$1")
  [ $# -ge 2 ] && arguments+=(--line "$2")
  exec "$root/build/tools/live/quorvane-live" "${arguments[@]}"
fi
folder="${1:-$root/build/preview}"
shot="${QUORVANE_SHOT:-}"
if [ -z "$shot" ]; then
  if [ ! -f "$root/build/build.ninja" ]; then
    "$root/scripts/setup.sh" run
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
  fi
  cmake --build "$root/build" --target quorvane-shot >/dev/null
  shot="$root/build/tools/shot/quorvane-shot"
fi
mkdir -p "$folder"
"$shot" --script "$root/tools/shot/pages.shot" --out "$folder" >/dev/null
echo "$folder"
