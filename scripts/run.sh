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
exec "$tree/viewer/quorvane" "$@"
