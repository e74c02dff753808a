#!/usr/bin/env bash
# golden.sh -- makes the stored whole frames of the issue the tree carries:
#   scripts/golden.sh [BUILD_TREE]      (default: build/)
# For a new issue (content/issue.txt names it) or after a deliberate change to
# what a frame shows. It runs the golden-frame test's scripted run
# (tests/viewer/golden_run.txt) and writes its hashes to
# tests/viewer/golden/issueN.txt, and the same frames as PNG to
# BUILD_TREE/golden/ to look at before committing the file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$(realpath -m "${1:-$root/build}")"
if [[ ! -f "$tree/build.ninja" ]]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$tree" --target viewer_logic_test quorvane-shot >/dev/null
issue="$(sed -n 's/^number: *\([0-9]*\).*/\1/p' "$root/content/issue.txt" | head -n 1)"
QV_UPDATE_GOLDEN=1 "$tree/tests/viewer/viewer_logic_test" --gtest_filter='GoldenFrames.*' >/dev/null
mkdir -p "$tree/golden"
"$tree/tools/shot/quorvane-shot" --script "$root/tests/viewer/golden_run.txt" --out "$tree/golden" >/dev/null
echo "tests/viewer/golden/issue$issue.txt written; the frames are in $tree/golden/"
