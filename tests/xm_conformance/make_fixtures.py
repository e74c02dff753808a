#!/usr/bin/env python3
"""Writes the conformance test's own small modules into fixtures/: effects that
the corpus of real modules hardly uses, played by both engines like the
corpus. Run it again only to change them:

    python3 tests/xm_conformance/make_fixtures.py
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "fuzz"))
from make_seeds import header, instrument, pattern, sample  # noqa: E402


def looped_tone():
    values = [int(100 * math.sin(2 * math.pi * i / 50)) for i in range(200)]
    return instrument([sample(values, loop_type=1, loop_start=0, loop_length=200)])


def write(name, data):
    with open(os.path.join(HERE, "fixtures", name), "wb") as out:
        out.write(data)


def flow_control():
    """Speed and tempo changes, pattern delays, pattern loops, breaks and jumps.

    order 0 (pattern 0) breaks into row 5 of order 1; order 1 jumps (B left of
    D in one row) to row 16 of order 3; order 3 jumps back to order 2, which
    runs into order 3 from row 0 and so comes round at order 3 row 16.
    """
    channels = 2
    cells = [{}, {}, {}, {}]
    rows = [16, 32, 16, 32]
    for p in range(4):
        for r in range(rows[p]):
            # A note on every row at its own volume, so that the rows' loudness differs.
            cells[p][(r, 0)] = (49 + r % 12, 1, 0x10 + (r * 7 + p * 13) % 64, 0, 0)
    def effect(p, r, c, e, x):
        note, inst, vol, _, _ = cells[p].get((r, c), (0, 0, 0, 0, 0))
        cells[p][(r, c)] = (note, inst, vol, e, x)
    effect(0, 0, 1, 0xF, 0x04)
    effect(0, 2, 1, 0xE, 0x60)
    effect(0, 3, 1, 0xE, 0xE1)
    effect(0, 4, 1, 0xE, 0x62)
    effect(0, 6, 1, 0xF, 0x90)
    effect(0, 8, 1, 0xE, 0xE3)
    effect(0, 10, 1, 0xF, 0x02)
    effect(0, 12, 1, 0xF, 0x06)
    effect(0, 15, 1, 0xD, 0x05)
    effect(1, 8, 1, 0xE, 0x60)
    effect(1, 9, 1, 0xE, 0x61)
    effect(1, 10, 1, 0xF, 0x7D)
    effect(1, 12, 0, 0xB, 0x03)
    effect(1, 12, 1, 0xD, 0x16)
    effect(2, 3, 1, 0xF, 0x03)
    effect(2, 7, 1, 0xE, 0xE2)
    effect(2, 9, 1, 0xF, 0x20)
    effect(2, 12, 1, 0xF, 0x06)
    effect(3, 20, 1, 0xE, 0x60)
    effect(3, 22, 1, 0xE, 0x61)
    effect(3, 24, 0, 0xB, 0x02)
    effect(3, 0, 1, 0xF, 0xA0)
    pats = [pattern(rows[p], channels, cells[p]) for p in range(4)]
    inst = [looped_tone()]
    orders = [0, 1, 2, 3]
    write("flow_control.xm", header("flow control", len(orders), 0, channels, len(pats), len(inst), 1, 6, 125, orders)
          + b"".join(pats) + b"".join(inst))


def volume_effects():
    """The volume column's set and fine slides, volume slides with their
    memory, fine volume slides, set volume, key off with an envelope that holds
    at its sustain point and loops after it, envelope position, fade-out,
    global volume, note cut, note delay and retrigger, on notes of looped
    tones.

    Left out on purpose, as our engine plays them otherwise than the tracker
    that libopenmpt copies: the volume column's slides on a row's first tick,
    multi retrigger, EC0, a note delay on a cell without a note and a sustain
    point at a loop's end. (EA0 and EB0, tremor and global volume changes from
    any channel now play as libopenmpt plays them; the behaviour test compares
    them, so this module stays as it was.)
    """
    channels = 4
    rows = 64
    c = {}

    def put(r, ch, note=0, inst=0, vol=0, e=0, x=0):
        c[(r, ch)] = (note, inst, vol, e, x)

    # Channel 0: the volume column and the effect column's volume slides.
    for r, (vol, e, x) in enumerate([(0x40, 0, 0), (0x84, 0, 0), (0x98, 0, 0), (0x20, 0xA, 0x20),
                                     (0, 0xA, 0x00), (0, 0xA, 0x03), (0, 0xE, 0xA4), (0, 0xE, 0xA0),
                                     (0, 0xE, 0xB8), (0, 0xE, 0xB0), (0, 0xC, 0x30), (0x30, 0xA, 0x01),
                                     (0, 0xA, 0x00), (0x8F, 0, 0), (0x9F, 0, 0), (0, 0xC, 0x10)]):
        put(r * 4, 0, 49 if r % 4 == 0 else 0, 1 if r % 4 == 0 else 0, vol, e, x)
    # Channel 1: key off with the envelope's sustain, loop and fade-out; envelope position.
    put(0, 1, 52, 2)
    put(12, 1, 0, 0, 0, 20, 0)
    put(24, 1, 55, 2)
    put(26, 1, 0, 0, 0, 21, 0x10)
    put(32, 1, 97)
    put(44, 1, 55, 2, 0, 21, 0x30)
    put(52, 1, 97)
    # Channel 2: note cut, note delay and retrigger.
    put(0, 2, 61, 1, 0, 0xE, 0xC3)
    put(4, 2, 61, 1, 0, 0xE, 0xD2)
    put(8, 2, 61, 1, 0x30, 0xE, 0x92)
    put(12, 2, 61, 1, 0x38, 0xE, 0x93)
    put(16, 2, 64, 1, 0x20, 0xE, 0xC5)
    put(20, 2, 64, 1, 0x40, 0xE, 0xD4)
    # Global volume from the leftmost channel (so that it reaches every
    # channel on its own row), under a held note on channel 3.
    put(0, 3, 45, 1, 0x30)
    put(18, 0, 0, 0, 0, 16, 0x20)
    put(30, 0, 0, 0, 0, 16, 0x08)
    put(42, 0, 0, 0, 0, 16, 0x40)
    pats = [pattern(rows, channels, c)]
    envelope = {"points": [(0, 64), (6, 30), (12, 48), (20, 20), (30, 40), (50, 4)], "sustain": 2,
                "loop_start": 3, "loop_end": 4, "type": 7}
    values = [int(100 * math.sin(2 * math.pi * i / 40)) for i in range(160)]
    inst = [looped_tone(),
            instrument([sample(values, loop_type=1, loop_start=0, loop_length=160)], envelope, fadeout=600)]
    write("volume_effects.xm", header("volume effects", 1, 0, channels, len(pats), len(inst), 1, 6, 125, [0])
          + b"".join(pats) + b"".join(inst))


def pitch_effects(name, flags):
    """Portamento up and down, fine and extra-fine portamento, tone portamento
    from the effect and the volume column, vibrato from both, arpeggio and the
    instrument's auto-vibrato, one clear tone at a time, on long rows.

    Left out on purpose: E5y (the behaviour test compares it).
    """
    channels = 1
    rows = 48
    c = {}

    def put(r, note=0, inst=0, vol=0, e=0, x=0):
        c[(r, 0)] = (note, inst, vol, e, x)

    put(0, 49, 1, 0, 0xF, 16)     # C-4, 16 ticks a row: one whole cycle of vibrato speed 4
    put(1, 0, 0, 0, 0x1, 0x04)
    put(2, 0, 0, 0, 0x1, 0x00)
    put(3, 0, 0, 0, 0x2, 0x08)
    put(4, 0, 0, 0, 0xE, 0x13)
    put(5, 0, 0, 0, 0xE, 0x10)
    put(6, 0, 0, 0, 0xE, 0x25)
    put(7, 0, 0, 0, 33, 0x1F)
    put(8, 0, 0, 0, 33, 0x2A)
    put(9, 61, 1)                 # C-5
    put(10, 56, 1, 0, 0x3, 0x06)  # towards G-4
    put(11, 0, 0, 0, 0x3, 0x00)
    put(12, 0, 0, 0, 0x3, 0x00)
    put(13, 66, 1, 0xF8)          # towards F-5 from the volume column
    put(14, 0, 0, 0xF0)
    put(15, 0, 0, 0xF0)
    put(16, 54, 1, 0, 0x4, 0x48)
    put(17, 0, 0, 0, 0x4, 0x00)
    put(18, 0, 0, 0xA6)
    put(19, 0, 0, 0xB4)
    put(20, 57, 1, 0, 0x0, 0x47)
    put(21, 0, 0, 0, 0x0, 0x37)
    put(22, 0, 0, 0, 0x0, 0xC0)
    put(24, 49, 2)                # auto-vibrato: sine, sweep, depth, rate
    put(28, 61, 3)                # square auto-vibrato, no sweep
    put(32, 37, 1)                # C-3
    put(33, 0, 0, 0, 0x1, 0x20)
    put(34, 0, 0, 0, 0x2, 0x30)
    put(36, 73, 1, 0, 0xE, 0x21)  # C-6
    put(37, 0, 0, 0, 0xE, 0x20)
    put(38, 0, 0, 0, 33, 0x13)
    put(40, 52, 4)                # a sample with a relative note
    put(41, 0, 0, 0, 0x1, 0x10)
    pats = [pattern(rows, channels, c)]
    tone = [int(100 * math.sin(2 * math.pi * i / 16)) for i in range(256)]
    inst = [instrument([sample(tone, loop_type=1, loop_start=0, loop_length=256)]),
            instrument([sample(tone, loop_type=1, loop_start=0, loop_length=256)], vibrato=(0, 24, 8, 12)),
            instrument([sample(tone, loop_type=1, loop_start=0, loop_length=256)], vibrato=(1, 0, 4, 30)),
            instrument([sample(tone, loop_type=1, loop_start=0, loop_length=256, relative=-7)])]
    write(name + ".xm", header(name.replace("_", " "), 1, 0, channels, len(pats), len(inst), flags, 16, 125, [0])
          + b"".join(pats) + b"".join(inst))


def main():
    os.makedirs(os.path.join(HERE, "fixtures"), exist_ok=True)
    flow_control()
    volume_effects()
    pitch_effects("pitch_linear", 1)
    pitch_effects("pitch_amiga", 0)


if __name__ == "__main__":
    main()
