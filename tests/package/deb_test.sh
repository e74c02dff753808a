#!/usr/bin/env bash
# deb_test.sh -- the Debian package of the build tree, made by cpack into a
# temporary folder: it holds exactly the installed files under /usr, owned
# by root, depends on the SDL2 library, and lintian finds no error in it.
#   deb_test.sh BUILD_DIR FILE_LIST
set -uo pipefail
build="$1" list="$2"
work="$(mktemp -d /tmp/deb-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
deb="$(ls "$work"/out/*.deb 2>/dev/null)"
[ -n "$deb" ] || { cat "$work/log" >&2; echo "FAIL: no .deb" >&2; exit 1; }

dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/found"
# the list, its {NN} line once for each page of the issue's shape
pages="$(grep -c '^row [0-9]' "$build/content/gen/pages/issue.shape")"
sed 's/#.*//; /^$/d' "$list" | while read -r line; do
  if [[ "$line" == *'{NN}'* ]]; then
    for n in $(seq -f %02g 1 "$pages"); do echo "${line//\{NN\}/$n}"; done
  else
    echo "$line"
  fi
done | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/found" >&2 || fail "the package's files are not the list (- missing, + extra)"
awk '$2 != "root/root" { bad = 1 } END { exit bad }' "$work/contents" || fail "files not owned by root"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "no dependency on the SDL2 library"
[ "$(dpkg-deb -f "$deb" Package)" = quorvane ] || fail "the package is not named quorvane"

if lintian --fail-on error "$deb" >"$work/lintian" 2>&1; then :; else
  grep -v 'running with root privileges' "$work/lintian" >&2
  fail "lintian reports errors"
fi

[ "$failures" = 0 ] || exit 1
echo "deb: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(wc -l <"$work/found") files, lintian clean of errors"
