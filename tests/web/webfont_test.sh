#!/usr/bin/env bash
# webfont_test.sh PYTHON WEBFONT_PY FONT_BIN WORK -- the reading text's web font:
# made from the font's glyphs (every code page character where the program
# draws it, the full block a full square of the cell), and a bad font
# resource named with what is wrong, leaving the font before untouched.
set -euo pipefail
python="$1" script="$2" font="$3" work="$4/webfont-test"
rm -rf "$work" && mkdir -p "$work"

"$python" "$script" "$font" "$work/font.woff2"
"$python" - "$work/font.woff2" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
cmap = font.getBestCmap()
missing = [hex(c) for c in (0x41, 0x2591, 0x2588, 0x2550, 0xb7, 0x2302) if c not in cmap]
assert not missing, 'no glyph for ' + ', '.join(missing)
assert all(font['hmtx'][name][0] == 900 for name in font.getGlyphOrder()), 'a glyph is not 9 pixels wide'
glyf = font['glyf']
block = glyf[cmap[0x2588]]
block.recalcBounds(glyf)
# the full block covers the cell: 9 x 12 pixels of 100 units, rows 0..9 above the baseline
assert (block.xMin, block.yMin, block.xMax, block.yMax) == (0, -200, 900, 1000), (block.xMin, block.yMin, block.xMax, block.yMax)
assert glyf[cmap[0x20]].numberOfContours == 0, 'the space has ink'
PY

# A cut resource: named, exit 1, the earlier font kept.
head -c 1000 "$font" > "$work/cut.bin"
cp "$work/font.woff2" "$work/kept.woff2"
if "$python" "$script" "$work/cut.bin" "$work/kept.woff2" 2> "$work/stderr"; then
  echo "a cut font resource was taken"; exit 1
fi
grep -q "cut.bin holds 1000 bytes" "$work/stderr" || { echo "the message does not name the fault:"; cat "$work/stderr"; exit 1; }
cmp -s "$work/font.woff2" "$work/kept.woff2" || { echo "the font before was overwritten"; exit 1; }
[ ! -e "$work/kept.woff2.partial" ] || { echo "a partial font was left"; exit 1; }
echo "webfont: ok"
