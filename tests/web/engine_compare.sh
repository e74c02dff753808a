#!/usr/bin/env bash
# engine_compare.sh -- the engine in WebAssembly (under node) renders a module
# to the same bytes as the native engine, from its start to where it loops.
#   engine_compare.sh NODE QUORVANE_XM_JS QUORVANE_XM MODULE WORK
set -euo pipefail
node="$1" wasm="$2" native="$3" module="$4" work="$5"
# node 20's fetch cannot load the .wasm from a path: the file reader does.
# Each run writes its renders anew: what an earlier run left (even a file it
# could not read back) is not this run's.
rm -f "$work/wasm.wav" "$work/native.wav"
"$node" --no-experimental-fetch "$wasm" render "$module" "$work/wasm.wav"
"$native" render "$module" "$work/native.wav"
if ! cmp "$work/wasm.wav" "$work/native.wav"; then
  echo "FAIL: the WebAssembly engine's render differs from the native one" >&2
  exit 1
fi
echo "same $(stat -c %s "$work/native.wav") bytes"
