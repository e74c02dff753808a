#!/usr/bin/env bash
# run.sh -- installs what building and running needs (setup.sh run), builds
# the reader in a tree of its own, build-run/, without tests or benchmarks
# (build/ keeps its tests configured), and starts it; arguments go to the
# reader (run.sh --text 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run
tree="$root/build-run"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF
cmake --build "$tree" --target quorvane
status=0
"$tree/viewer/quorvane" "$@" || status=$?
# The reader opens a window: without a display it says so (exit 255), and
# here are the ways on from there.
if [ "$status" = 255 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'WAYS'
run.sh: this session has no display for the reader's window. Ways on:
  - run it in a desktop session (or over ssh -X);
  - read a page as text:           bash scripts/run.sh --text 1
  - see the top of every page:     bash scripts/preview.sh   (PNG files, no display needed)
  - start it on a virtual display: xvfb-run -a bash scripts/run.sh   (Debian's xvfb)
WAYS
fi
exit "$status"
