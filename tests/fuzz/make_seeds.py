#!/usr/bin/env python3
"""Writes the fuzzer's seed modules into seeds/: small XM modules of our own
that between them reach every part of the loader and the replay engine
(both period tables, every effect and volume-column command, envelopes with
sustain and loop, auto-vibrato, 8-bit, 16-bit and 4-bit packed samples, every
loop type, 32 channels, a pattern shorter than 64 rows). libFuzzer mutates
them from there. Run it again only to change the seeds:

    python3 tests/fuzz/make_seeds.py
"""
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(name, song_length, restart, channels, patterns, instruments, flags, speed, bpm, orders):
    data = b"Extended Module: " + name.encode().ljust(20, b"\0")[:20] + b"\x1a"
    data += b"seed writer".ljust(20, b" ") + struct.pack("<H", 0x0104)
    data += struct.pack("<IHHHHHHHH", 276, song_length, restart, channels, patterns, instruments, flags, speed, bpm)
    data += bytes(orders).ljust(256, b"\0")
    return data


def pattern(rows, channels, cells, packed=True):
    body = bytearray()
    for r in range(rows):
        for c in range(channels):
            note, inst, vol, eff, par = cells.get((r, c), (0, 0, 0, 0, 0))
            if packed:
                mask = 0x80
                fields = bytearray()
                for bit, value in enumerate((note, inst, vol, eff, par)):
                    if value:
                        mask |= 1 << bit
                        fields.append(value)
                body += bytes([mask]) + fields
            else:
                body += bytes([note, inst, vol, eff, par])
    return struct.pack("<IBHH", 9, 0, rows, len(body)) + bytes(body)


def delta8(values):
    out, last = bytearray(), 0
    for v in values:
        out.append((v - last) & 0xFF)
        last = v
    return bytes(out)


def delta16(values):
    out, last = bytearray(), 0
    for v in values:
        out += struct.pack("<h", ((v - last + 0x8000) & 0xFFFF) - 0x8000)
        last = v
    return bytes(out)


def sample(values, bits=8, loop_type=0, loop_start=0, loop_length=0, volume=64, finetune=0, panning=128,
           relative=0, packed=False):
    unit = 2 if bits == 16 else 1
    if packed:
        table = bytes([0, 1, 2, 4, 8, 16, 32, 64, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF])
        nibbles = bytes((i * 7 + (i >> 3)) & 0xF for i in range(len(values) + 1))
        data = table + bytes(nibbles[i] | nibbles[i + 1] << 4 for i in range(0, len(values), 2))
        reserved = 0xAD
    else:
        data = delta16(values) if bits == 16 else delta8(values)
        reserved = 0
    kind = loop_type | (0x10 if bits == 16 else 0)
    head = struct.pack("<IIIBbBBbB", len(values) * unit, loop_start * unit, loop_length * unit, volume, finetune,
                       kind, panning, relative, reserved) + b"sample".ljust(22, b"\0")
    return head, data


def instrument(samples, volume_envelope=None, panning_envelope=None, vibrato=(0, 0, 0, 0), fadeout=0,
               note_map=None):
    if not samples:
        return struct.pack("<I", 29) + b"empty".ljust(22, b"\0") + struct.pack("<BH", 0, 0)
    head = struct.pack("<I", 263) + b"instrument".ljust(22, b"\0") + struct.pack("<BHI", 0, len(samples), 40)
    note_map = note_map or [i % len(samples) for i in range(96)]
    body = bytes(note_map)

    def envelope(spec):
        points = spec["points"] if spec else []
        packed = b"".join(struct.pack("<HH", t, v) for t, v in points).ljust(48, b"\0")
        return packed, len(points), spec or {}

    vol_bytes, vol_count, vol = envelope(volume_envelope)
    pan_bytes, pan_count, pan = envelope(panning_envelope)
    body += vol_bytes + pan_bytes + bytes([vol_count, pan_count])
    body += bytes([vol.get("sustain", 0), vol.get("loop_start", 0), vol.get("loop_end", 0)])
    body += bytes([pan.get("sustain", 0), pan.get("loop_start", 0), pan.get("loop_end", 0)])
    body += bytes([vol.get("type", 0), pan.get("type", 0)]) + bytes(vibrato) + struct.pack("<H", fadeout)
    body += bytes(22)
    heads = b"".join(h for h, _ in samples)
    datas = b"".join(d for _, d in samples)
    return head + body + heads + datas


def sine(length, amplitude=100, period=32):
    return [int(amplitude * math.sin(2 * math.pi * i / period)) for i in range(length)]


def instruments_set():
    envelope = {"points": [(0, 64), (4, 40), (10, 50), (20, 10), (40, 0)], "sustain": 2, "loop_start": 1,
                "loop_end": 3, "type": 7}
    panning = {"points": [(0, 32), (8, 0), (16, 64), (24, 32)], "loop_start": 0, "loop_end": 3, "type": 5}
    return [
        instrument([sample(sine(200), loop_type=1, loop_start=50, loop_length=150)], envelope, panning,
                   vibrato=(0, 8, 4, 20), fadeout=800),
        instrument([sample([v * 200 for v in sine(300)], bits=16, loop_type=2, loop_start=100, loop_length=100,
                           finetune=-45, relative=12)], vibrato=(2, 0, 8, 40), fadeout=4000),
        instrument([sample(sine(101), packed=True, loop_type=1, loop_start=0, loop_length=101),
                    sample(sine(64, 120, 16), loop_type=3, loop_start=10, loop_length=40, relative=-12)],
                   {"points": [(0, 0), (2, 64)], "type": 1}, note_map=[i // 48 for i in range(96)]),
        instrument([]),
        instrument([sample(sine(2000, 127, 7), volume=40, panning=0, finetune=100)], fadeout=0),
    ]


def every_effect_cells(channels, rows, seed):
    rng = random.Random(seed)
    effects = list(range(0x00, 0x22))
    cells = {}
    for r in range(rows):
        for c in range(channels):
            if rng.random() < 0.6:
                effect = rng.choice(effects)
                parameter = rng.randrange(256)
                if effect == 0xE:
                    parameter = rng.randrange(16) << 4 | rng.randrange(16)
                if effect == 0xB or (effect == 0xD and rng.random() < 0.8):
                    effect, parameter = 0xA, 0x01
                if effect == 0xF:
                    parameter = rng.choice([1, 2, 3, 6, 31, 32, 125, 255])
                cells[(r, c)] = (rng.choice([0, 0, rng.randrange(1, 97), 97]), rng.randrange(0, 7),
                                 rng.randrange(256), effect, parameter)
    return cells


def write(name, data):
    with open(os.path.join(HERE, "seeds", name), "wb") as out:
        out.write(data)


def main():
    os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
    inst = instruments_set()

    # Linear table, four channels, every effect on random rows.
    orders = [0, 1, 0, 2]
    pats = [pattern(32, 4, every_effect_cells(4, 32, 1)), pattern(16, 4, every_effect_cells(4, 16, 2), packed=False),
            pattern(64, 4, {(0, 0): (49, 1, 0x40, 0xE, 0x61), (8, 1): (61, 2, 0xF5, 3, 8),
                            (63, 2): (0, 0, 0, 0xD, 0x32)})]
    write("linear_effects.xm", header("linear effects", len(orders), 1, 4, len(pats), len(inst), 1, 6, 125, orders)
          + b"".join(pats) + b"".join(inst))

    # Amiga table, same instruments, pattern jumps and loops.
    cells = every_effect_cells(4, 24, 3)
    cells[(4, 0)] = (0, 0, 0, 0xE, 0x60)
    cells[(10, 0)] = (0, 0, 0, 0xE, 0x63)
    cells[(23, 3)] = (0, 0, 0, 0xB, 0x00)
    pats = [pattern(24, 4, cells)]
    write("amiga_loops.xm", header("amiga loops", 3, 0, 4, 1, len(inst), 0, 3, 140, [0, 0, 0]) + b"".join(pats)
          + b"".join(inst))

    # 32 channels, one short pattern, sparse notes with slides and retriggers.
    cells = {}
    for c in range(32):
        cells[(0, c)] = (1 + c * 3, 1 + c % 5, 0x10 + c * 2, 0x1B, 0x33)
        cells[(3, c)] = (97, 0, 0, 0x14, 0)
        cells[(5, c)] = (0, 0, 0x65, 0x11, 0x0F)
    pats = [pattern(8, 32, cells)]
    write("many_channels.xm", header("many channels", 1, 0, 32, 1, len(inst), 1, 2, 200, [0]) + b"".join(pats)
          + b"".join(inst))

    # Order table naming patterns the file lacks; instrument numbers beyond the count.
    cells = {(0, 0): (49, 9, 0, 0, 0), (1, 0): (50, 1, 0, 0x9, 0xFF)}
    pats = [pattern(4, 1, cells)]
    write("missing_patterns.xm", header("missing patterns", 3, 5, 1, 1, 2, 1, 1, 32, [0, 3, 1])
          + b"".join(pats) + inst[0] + inst[3])


if __name__ == "__main__":
    main()
