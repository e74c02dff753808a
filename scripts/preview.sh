#!/usr/bin/env bash
# preview.sh -- writes a PNG of the top of every page of the issue into a
# folder, so an editor sees the whole issue at once:
#   scripts/preview.sh [FOLDER]      FOLDER defaults to build/preview
# It builds quorvane-shot in build/ (configuring that tree without tests
# when it has not been configured yet) and runs tools/shot/pages.shot with a
# key and a shot for each page the issue's shape names: page01.png, ... QUORVANE_SHOT=PROGRAM takes that
# quorvane-shot instead of building one. Prints the folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
# the pages and their keys come from the issue's shape in the shot tool's tree
shape="$(dirname "$shot")/../../content/gen/pages/issue.shape"
[ -f "$shape" ] || { echo "preview.sh: no issue shape at $shape (build the tree first)" >&2; exit 1; }
mkdir -p "$folder"
script="$(mktemp /tmp/preview.XXXXXX.shot)"
trap 'rm -f "$script"' EXIT
{
  cat "$root/tools/shot/pages.shot"
  # then each page called up by its key and kept one frame later
  awk '$1 == "row" && $2 != "music" {
         frame = 80 + 2 * ($2 - 1)
         printf "frame %d: tap %s\nframe %d: shot page%02d.png\n", frame, $3, frame + 1, $2
       }' "$shape"
} >"$script"
"$shot" --script "$script" --out "$folder" >/dev/null
echo "$folder"
