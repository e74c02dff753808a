#!/usr/bin/env bash
# reproducible_test.sh -- scripts/package.sh run on two copies of the source
# tree in folders of different names and depths, one after the other (so at
# different times): the two packages must be the same bytes. On a difference
# it names the files of the package that differ.
#   reproducible_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work="$(mktemp -d /tmp/reproducible-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each copy is a clone of the checkout (so package.sh finds the same last
# commit, whose date it takes), with the sources as they are now laid over
# it, committed or not (what git would not ignore).
unset SOURCE_DATE_EPOCH
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "reproducible: $source_dir is no git checkout, so it has no commit date: skipped"
  exit 77
fi
copy() {
  mkdir -p "$(dirname "$1")"
  git clone -q --shared "$source_dir" "$1" || fail "cannot clone $source_dir"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$1" || fail "cannot copy the sources to $1"
}
copy "$work/a/src"
copy "$work/second/copy/of/the/quorvane-tree"
debs=()
for tree in "$work/a/src" "$work/second/copy/of/the/quorvane-tree"; do
  # the package's path is the last line the script prints
  QV_JOBS="${QV_JOBS:-4}" bash "$tree/scripts/package.sh" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "package.sh failed in $tree"; }
  debs+=("$(tail -n 1 "$work/log")")
done
if cmp -s "${debs[0]}" "${debs[1]}"; then
  echo "reproducible: $(basename "${debs[0]}"), $(stat -c %s "${debs[0]}") bytes, the same from both folders"
  exit 0
fi
echo "FAIL: the two packages differ" >&2
for n in 0 1; do
  mkdir -p "$work/x$n/ar" "$work/x$n/data" "$work/x$n/control"
  (cd "$work/x$n/ar" && ar x "${debs[$n]}")
  dpkg-deb -x "${debs[$n]}" "$work/x$n/data"
  dpkg-deb -e "${debs[$n]}" "$work/x$n/control"
  dpkg-deb -c "${debs[$n]}" >"$work/x$n/list"
done
diff -r -q "$work/x0/data" "$work/x1/data" >&2
diff -r -q "$work/x0/control" "$work/x1/control" >&2
diff "$work/x0/list" "$work/x1/list" >&2
for member in $(ls "$work/x0/ar"); do
  cmp -s "$work/x0/ar/$member" "$work/x1/ar/$member" || echo "  the archive member $member differs" >&2
done
exit 1
