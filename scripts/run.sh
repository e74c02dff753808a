#!/usr/bin/env bash
# run.sh -- installs what is missing, builds the viewer and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target quorvane
exec "$root/build/viewer/quorvane"
