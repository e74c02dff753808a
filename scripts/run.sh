#!/usr/bin/env bash
# run.sh -- installs what building and running needs (setup.sh run), builds
# the reader in build/ without tests or benchmarks and starts it; arguments
# go to the reader (run.sh --text 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF
cmake --build "$root/build" --target quorvane
exec "$root/build/viewer/quorvane" "$@"
