#!/usr/bin/env bash
# build_tree_test.sh -- the editor's build in a real tree: a copy of the
# sources is configured once, and then pages are renamed, removed and added
# and glyphs broken in that copy, as an editor would. Each change must make
# the next build run the content tool again and fail with the tool's message
# (or build anew), never pass with the old page; check-content.sh must list
# every fault of the copy at once.
#
#   build_tree_test.sh SOURCE_ROOT SCRATCH_FOLDER
set -euo pipefail
source_root="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch/src"
tar -C "$source_root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch/src" -xf -
src="$scratch/src"
tree="$scratch/tree"
pages="$src/content/pages"
out="$tree/content/gen/pages"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# build TARGET: runs the build, its output in $scratch/log; returns its status
build() {
  cmake --build "$tree" --target "$1" -j 2 >"$scratch/log" 2>&1
}

# expect_failure WHAT TEXT: the last build failed and its output says TEXT
# before ninja's own "FAILED:" line
expect_failure() {
  local what="$1" text="$2"
  if [[ $3 -eq 0 ]]; then
    fail "$what: the build passed"
    return
  fi
  local message failed
  message="$(grep -nF -- "$text" "$scratch/log" | head -1 | cut -d: -f1)"
  failed="$(grep -n '^FAILED:' "$scratch/log" | head -1 | cut -d: -f1)"
  if [[ -z "$message" ]]; then
    fail "$what: the build log does not say \"$text\""
    cat "$scratch/log"
  elif [[ -n "$failed" && "$message" -gt "$failed" ]]; then
    fail "$what: the tool's message comes after ninja's list of failed outputs"
  fi
}

cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; exit 1; }
build issue_pages || { cat "$scratch/log"; exit 1; }
cp "$out/page05.cp437" "$scratch/page05.good"

# a page renamed away: the old page05 must not be shipped
mv "$pages/page05.txt" "$pages/page05.bak"
status=0; build issue_pages || status=$?
expect_failure "renamed page" "page05.txt: error: cannot read the file: No such file or directory" $status
mv "$pages/page05.bak" "$pages/page05.txt"
build issue_pages || fail "the build does not pass again once the page is back: $(cat "$scratch/log")"
cmp -s "$out/page05.cp437" "$scratch/page05.good" || fail "page05 differs after its round trip"

# the ticker removed
mv "$pages/ticker.txt" "$scratch/ticker.txt"
status=0; build issue_pages || status=$?
expect_failure "removed ticker" "ticker.txt: error: cannot read the file" $status
mv "$scratch/ticker.txt" "$pages/ticker.txt"

# a page added, older than every output: the build sees it all the same
n=1
while [ -e "$pages/page$(printf %02d "$n").txt" ]; do n=$((n + 1)); done
added="page$(printf %02d "$n").txt"  # the page after the issue's last
cp "$pages/page01.txt" "$pages/$added"
touch -d '2001-01-01' "$pages/$added"
status=0; build issue_pages || status=$?
expect_failure "added page" "$added: error: the issue build does not read this file" $status
rm "$pages/$added"

# a page path that is a folder
mv "$pages/page03.txt" "$scratch/page03.txt"
mkdir "$pages/page03.txt"
status=0; build issue_pages || status=$?
expect_failure "folder as a page" "page03.txt: error: is a folder, not a file" $status
rmdir "$pages/page03.txt"
mv "$scratch/page03.txt" "$pages/page03.txt"

# three faults in three sources of the page build: all three in one run, and
# ninja's own line names the one step, not every page it would have made
cp "$pages/charts.txt" "$scratch/charts.txt"
cp "$pages/page04.txt" "$scratch/page04.txt"
cp "$src/content/art/logo-designs.txt" "$scratch/logo-designs.txt"
sed -i '0,/^release \([0-9-]*\) [0-9.]* /s//release \1 lots /' "$pages/charts.txt"
printf '  %s\n\n\n' "$(printf 'y%.0s' {1..85})" >>"$pages/page04.txt"
sed -i '0,/^style half$/s//style wavy/' "$src/content/art/logo-designs.txt"
status=0; build issue_pages || status=$?
for text in "charts.txt:" "points must read" "page04.txt:" "characters long" "logo-designs.txt:" "unknown style" \
  "3 faults in the issue"; do
  expect_failure "three faults" "$text" $status
done
grep -q '^FAILED: .*page01.cp437' "$scratch/log" && fail "ninja lists every page after the page build's faults"
cp "$scratch/charts.txt" "$pages/charts.txt"
cp "$scratch/page04.txt" "$pages/page04.txt"
cp "$scratch/logo-designs.txt" "$src/content/art/logo-designs.txt"

# a glyph broken: the pages target checks the font the pages are drawn in
cp "$src/content/font/glyphs.txt" "$scratch/glyphs.txt"
sed -i 's/^66 B /66 A /' "$src/content/font/glyphs.txt"
status=0; build issue_pages || status=$?
expect_failure "mislabelled glyph" "the header of glyph 66 shows 'A'" $status
build issue_pages && fail "the broken font passed on the second build"

# every fault at once: the glyph, a page's character and the cursor
printf 'x\t\n' >>"$pages/page02.txt"
sed -i '0,/^[0-3]\{14\}$/s//00000000000009/' "$src/content/art/cursor.txt"
status=0; "$src/scripts/check-content.sh" "$tree" >"$scratch/check" 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "check-content.sh exits with $status on a broken issue"
for text in "glyphs.txt:" "the header of glyph 66 shows 'A'" "page02.txt:" "tab character" "cursor.txt:" "is not a cursor code"; do
  grep -qF -- "$text" "$scratch/check" || fail "check-content.sh does not report \"$text\""
done
[[ "$(grep -c "glyph 66 shows" "$scratch/check")" -eq 1 ]] || fail "check-content.sh repeats a fault"
tail -1 "$scratch/check" | grep -q '^check-content: 3 fault' || fail "check-content.sh's summary is not its last line"
cp "$scratch/glyphs.txt" "$src/content/font/glyphs.txt"

if [[ $failures -ne 0 ]]; then
  echo "--- check-content.sh said:"
  cat "$scratch/check"
  exit 1
fi
rm -rf "$scratch"
echo "the build tree sees every added, removed and renamed source"
