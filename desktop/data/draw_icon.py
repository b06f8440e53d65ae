#!/usr/bin/env python3
"""Draws the window icon, desktop/data/icon.png: 256 x 256 RGBA.

A rounded square in deep teal with a switching waveform (pulses whose width
follows a sine, in pale teal) under the smooth sine they make, in amber. Plain Python: each pixel
is sampled 4 x 4 times for smooth edges, and the PNG is written with zlib.

    python3 desktop/data/draw_icon.py desktop/data/icon.png
"""
import math
import struct
import sys
import zlib

SIZE = 256
SUB = 4
RADIUS = 52.0
MARGIN = 8.0


def inside_rounded_square(x, y):
    lo, hi = MARGIN, SIZE - MARGIN
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + RADIUS), hi - RADIUS)
    cy = min(max(y, lo + RADIUS), hi - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def sine_y(x):
    return 128.0 - 62.0 * math.sin((x - 40.0) / 176.0 * 2.0 * math.pi)


def pwm_high(x):
    # Pulses whose width follows the sine: 8 periods across the mark.
    if x < 40.0 or x > 216.0:
        return None
    period = 176.0 / 9.0
    k = math.floor((x - 40.0) / period)
    centre = 40.0 + (k + 0.5) * period
    duty = 0.5 + 0.42 * math.sin((centre - 40.0) / 176.0 * 2.0 * math.pi)
    return (x - 40.0 - k * period) < duty * period


def sample(x, y):
    """Straight RGBA of one sample point."""
    if not inside_rounded_square(x, y):
        return (0.0, 0.0, 0.0, 0.0)
    t = (x + y) / (2.0 * SIZE)
    bg = (14 + 20 * t, 78 - 30 * t, 96 - 24 * t)
    if abs(y - sine_y(x)) <= 7.0 and 32.0 <= x <= 224.0:
        return (247.0, 178.0, 52.0, 255.0)
    high = pwm_high(x)
    if high and 70.0 <= y <= 186.0:
        return (bg[0] * 0.25 + 190.0 * 0.75, bg[1] * 0.25 + 232.0 * 0.75, bg[2] * 0.25 + 236.0 * 0.75, 255.0)
    return (bg[0], bg[1], bg[2], 255.0)


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter type: none
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = sample(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [min(255, round(c / acc[3])) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [min(255, round(alpha))])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "icon.png"
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
