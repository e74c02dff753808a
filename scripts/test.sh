#!/usr/bin/env bash
# test.sh -- installs what is missing, builds every tree and runs the whole
# suite through ctest:
#   build/        the program, tools, tests and benchmarks (Release)
#   build-asan/   clang with AddressSanitizer and UBSan, plus the libFuzzer
#                 targets: the tests labelled "asan" and "fuzz"
#   build-tsan/   clang with ThreadSanitizer: the tests labelled "tsan"
#   build-web/    the web edition, in a headless Chromium (scripts/web.sh)
set -euo pipefail
# every tree runs even when an earlier one failed; the exit code says whether all passed
status=0
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" test
jobs=$(nproc)

# tests and benchmarks on by name, should build/ have been configured without them
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=ON -DQV_BENCH=ON
if cmake --build "$root/build" -j "$jobs"; then
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 1200 -LE 'asan|tsan|fuzz' || status=1
else
  status=1
fi

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQV_SANITIZE=address,undefined -DQV_FUZZ=ON -DQV_BENCH=OFF
if cmake --build "$root/build-asan" -j "$jobs"; then
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --timeout 1200 -L 'asan|fuzz' || status=1
else
  status=1
fi

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQV_SANITIZE=thread -DQV_BENCH=OFF
if cmake --build "$root/build-tsan" -j "$jobs"; then
  ctest --test-dir "$root/build-tsan" -j "$jobs" --output-on-failure --timeout 1200 -L tsan || status=1
else
  status=1
fi

# build-web/: the web edition (scripts/web.sh installs emscripten, Chromium
# and the node packages, and builds the site), read in a headless Chromium
# and compared with the native tree's headless frames and offline render.
if bash "$root/scripts/web.sh" --no-serve; then
  ctest --test-dir "$root/build-web" --output-on-failure --timeout 600 || status=1
else
  status=1
fi
exit $status
