#!/usr/bin/env bash
# fetch-corpus.sh -- fetches the real-world XM modules that the conformance,
# sanitizer and throughput checks play, from four Debian packages, without
# installing them: apt-get download, then dpkg -x, then every .xm file is
# copied flat into the corpus folder.
#
#   scripts/fetch-corpus.sh [FOLDER]
#
# FOLDER defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/quorvane/corpus. The
# script is idempotent: once FOLDER holds the complete corpus (the stamp file
# written last) it does nothing. It prints FOLDER on success.
set -euo pipefail

packages=(heroes-sound-tracks flobopuyo bomberclone-data vodovod)
expected_modules=28

corpus="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane/corpus}"
stamp="$corpus/.complete"

if [ -f "$stamp" ] && [ "$(find "$corpus" -maxdepth 1 -iname '*.xm' | wc -l)" -ge "$expected_modules" ]; then
  echo "$corpus"
  exit 0
fi

mkdir -p "$corpus"
work="$(mktemp -d "$corpus/../fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

download() {
  (cd "$work/debs" && apt-get download "$@") >"$work/download.log" 2>&1
}

mkdir -p "$work/debs" "$work/tree"
if ! download "${packages[@]}"; then
  # A fresh machine may not know the packages yet.
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q >"$work/update.log" 2>&1 || true
  fi
  if ! download "${packages[@]}"; then
    cat "$work/download.log" >&2
    echo "fetch-corpus: cannot download ${packages[*]}" >&2
    exit 1
  fi
fi

for deb in "$work"/debs/*.deb; do
  dpkg -x "$deb" "$work/tree"
done

# Module names are unique across the four packages; keep the package's own
# base name so that tests and reports can name a module.
find "$work/tree" -type f -iname '*.xm' -print0 | while IFS= read -r -d '' module; do
  cp -f "$module" "$corpus/$(basename "$module")"
done

count="$(find "$corpus" -maxdepth 1 -iname '*.xm' | wc -l)"
if [ "$count" -lt "$expected_modules" ]; then
  echo "fetch-corpus: found only $count of $expected_modules modules" >&2
  exit 1
fi
touch "$stamp"
echo "$corpus"
