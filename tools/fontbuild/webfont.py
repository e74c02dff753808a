#!/usr/bin/python3
"""webfont.py -- the issue's 9 x 12 font as a web font, for the web edition's
reading text:

    webfont.py FONT.bin OUT.woff2

FONT.bin is the "font" resource that fontbuild writes (a 768-byte palette,
then 12 rows of 2,048 palette indices, glyph g in columns 9g .. 9g + 8 for
the code page 437 code 32 + g; a pixel is ink where its colour is not
black). Every ink pixel becomes a square of the outline, so the letters are
the very glyphs the program draws, nothing drawn a second time. A pixel is
100 units, the em 1200 (the cell's twelve rows), the baseline under row 9.

OUT is written whole or not at all: a temporary file beside it, renamed over
it once complete. A bad FONT.bin is named with what is wrong, exit code 1.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ROWS, WIDTH, ATLAS, PALETTE = 12, 9, 2048, 768
UNIT = 100
BASELINE_ROW = 10  # rows 0..9 stand on the baseline, 10 and 11 hang below


def fail(message):
    sys.stderr.write('webfont.py: %s\n' % message)
    sys.exit(1)


def unicode_of(code):
    """The character of a code page 437 code, as content/cp437.cpp maps it."""
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode('cp437'))


def glyph_outline(pixels, glyph):
    """The ink of a glyph as one rectangle per run of ink in a row."""
    pen = TTGlyphPen(None)
    for row in range(ROWS):
        top = (BASELINE_ROW - row) * UNIT
        column = 0
        while column < WIDTH:
            if not pixels[row][glyph * WIDTH + column]:
                column += 1
                continue
            start = column
            while column < WIDTH and pixels[row][glyph * WIDTH + column]:
                column += 1
            # clockwise, as TrueType fills
            pen.moveTo((start * UNIT, top))
            pen.lineTo((column * UNIT, top))
            pen.lineTo((column * UNIT, top - UNIT))
            pen.lineTo((start * UNIT, top - UNIT))
            pen.closePath()
    return pen.glyph()


def main(argv):
    if len(argv) != 3:
        fail('usage: webfont.py FONT.bin OUT.woff2')
    source, target = argv[1], argv[2]
    try:
        with open(source, 'rb') as handle:
            data = handle.read()
    except OSError as error:
        fail('cannot read %s: %s' % (source, error.strerror))
    if len(data) != PALETTE + ROWS * ATLAS:
        fail('%s holds %d bytes, a font resource %d' % (source, len(data), PALETTE + ROWS * ATLAS))
    ink = [data[3 * i:3 * i + 3] != b'\0\0\0' for i in range(256)]
    pixels = [[ink[data[PALETTE + row * ATLAS + column]] for column in range(ATLAS)] for row in range(ROWS)]

    names, outlines, metrics, cmap = ['.notdef'], {}, {}, {}
    empty = TTGlyphPen(None).glyph()
    outlines['.notdef'] = empty
    metrics['.notdef'] = (WIDTH * UNIT, 0)
    for glyph in range(224):
        code = 32 + glyph
        name = 'cp%03d' % code
        names.append(name)
        outlines[name] = glyph_outline(pixels, glyph)
        metrics[name] = (WIDTH * UNIT, 0)
        cmap[unicode_of(code)] = name
    cmap[0xA0] = 'cp255'  # the code page's blank at 255

    builder = FontBuilder(ROWS * UNIT, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(outlines)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=BASELINE_ROW * UNIT, descent=-(ROWS - BASELINE_ROW) * UNIT)
    builder.setupNameTable({'familyName': 'Quorvane', 'styleName': 'Regular'})
    builder.setupOS2(sTypoAscender=BASELINE_ROW * UNIT, sTypoDescender=-(ROWS - BASELINE_ROW) * UNIT,
                     usWinAscent=BASELINE_ROW * UNIT, usWinDescent=(ROWS - BASELINE_ROW) * UNIT)
    builder.setupPost(isFixedPitch=1)
    builder.font.flavor = 'woff2'

    partial = target + '.partial'
    try:
        builder.save(partial)
        os.replace(partial, target)
    except Exception as error:  # the font library or the file system
        if os.path.exists(partial):
            os.remove(partial)
        fail('cannot write %s: %s' % (target, error))


if __name__ == '__main__':
    main(sys.argv)
