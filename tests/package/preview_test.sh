#!/usr/bin/env bash
# preview_test.sh -- scripts/preview.sh writes the top of every page as
# 800 x 600 PNG, each page its own picture; quorvane-shot fails, naming the
# shot, when the viewer leaves or the run stops before a shot it was asked
# for, and writes nothing for it.
#   preview_test.sh QUORVANE_SHOT SOURCE_DIR
set -uo pipefail
shot="$1" source="$2"
work="$(mktemp -d /tmp/preview-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

QUORVANE_SHOT="$shot" bash "$source/scripts/preview.sh" "$work/preview" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "preview.sh failed"; }
# one picture for each page the issue's shape names
pages="$(grep -c '^row [0-9]' "$(dirname "$shot")/../../content/gen/pages/issue.shape")"
for n in $(seq -f %02g 1 "$pages"); do
  picture="$work/preview/page$n.png"
  [ -f "$picture" ] || { fail "no page$n.png"; continue; }
  # the PNG signature, then IHDR: 800 x 600, 8-bit RGB
  [ "$(od -An -tx1 -N 26 "$picture" | tr -d ' \n')" = 89504e470d0a1a0a0000000d4948445200000320000002580802 ] ||
    fail "page$n.png is not an 800 x 600 PNG"
done
[ "$(ls "$work/preview" | wc -l)" = "$pages" ] || fail "preview.sh wrote $(ls "$work/preview" | wc -l) files, not $pages"
[ "$(md5sum "$work"/preview/*.png | cut -d' ' -f1 | sort -u | wc -l)" = "$pages" ] || fail "two pages look the same"

# script | exit code | what the message must say
while IFS='|' read -r script code message; do
  "$shot" --out "$work" --exec "$script" >/dev/null 2>"$work/err"
  got=$?
  [ "$got" = "$code" ] || fail "'$script': exit $got, not $code"
  [[ "$(cat "$work/err")" == *"$message"* ]] || fail "'$script': message '$(cat "$work/err")' does not say '$message'"
  [ ! -e "$work/late.png" ] || fail "'$script': late.png written"
done <<'CASES'
frame 70: left down; frame 71: left up; frame 90: shot late.png|1|the viewer left after frame 70 (ESC or the quit mark), before frame 90: no late.png
frame 10: end; frame 20: shot late.png|1|the run stopped after frame 10, before frame 20: no late.png
frame 2: shot early.png; frame 3: key ESC down; frame 9: shot late.png|1|before frame 9: no late.png
CASES
"$shot" --out "$work" --frames 20 --exec "frame 30: shot late.png" >/dev/null 2>"$work/err"
[ $? = 1 ] && grep -q 'the run stopped after frame 19, before frame 30: no late.png' "$work/err" ||
  fail "--frames 20 before a shot in frame 30: $(cat "$work/err")"
[ -f "$work/early.png" ] || fail "the shot before the viewer left is missing"

[ "$failures" = 0 ] || exit 1
echo "preview: ten pages; shots the run never reaches fail"
