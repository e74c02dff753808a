#!/usr/bin/env bash
# web.sh -- builds the web edition and serves it:
#   bash scripts/web.sh [--no-serve] [--port N]
# installs what is missing (the Debian packages of scripts/packages/web.txt,
# node and npm where the machine has none, the node packages of the browser
# tests), configures build-web/ with emcmake, builds, and leaves the static
# site in build-web/site/ (index.html, its scripts, quorvane.js,
# quorvane.wasm, the manifest, two icons and the service worker) and the
# one-file edition build-web/single/quorvane-N.html (docs/web.md). Then it
# serves that folder on 127.0.0.1 and prints the address; --no-serve stops
# after the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$root/build-web"
serve=1
port=8017
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    *) echo "web.sh: unknown argument '$1' (known: --no-serve, --port N)" >&2; exit 2 ;;
  esac
  shift
done

# ---- what the build and its tests need ----
"$root/scripts/setup.sh" web

# Debian's emcc finds its JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The node packages of the browser tests, from the lock file, in the tree.
mkdir -p "$tree/npm"
if ! cmp -s "$root/tests/web/package-lock.json" "$tree/npm/package-lock.json" ||
   [ ! -d "$tree/npm/node_modules/playwright-core" ]; then
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$tree/npm/"
  (cd "$tree/npm" && npm ci --no-audit --no-fund --loglevel=error)
fi

# ---- the build ----
emcmake cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_NATIVE_TREE="$root/build" >/dev/null
cmake --build "$tree"
echo "web edition: $tree/site ($(cat "$tree"/site/* | wc -c) bytes)"
for single in "$tree"/single/quorvane-*.html; do
  echo "one-file edition: $single ($(wc -c < "$single") bytes)"
done

[ "$serve" = 1 ] || exit 0
exec node "$root/tests/web/serve.mjs" "$tree/site" "$port"
