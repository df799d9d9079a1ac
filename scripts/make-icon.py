#!/usr/bin/env python3
"""Draws Quillomat's icon, a clock face, at 16, 32 and 48 pixels into
src/ui/quillomat.ico (32-bit images with alpha), and the same face at 192
and 512 pixels into web/icons/ as PNG files for the browser clock's
manifest (`make-icon.py png`). The icons are committed; run this again only
to change them."""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48)
SUPER = 8  # samples a pixel side, for smooth edges


def coverage(size, x, y, inside):
    # The large images need fewer samples a pixel for the same smooth edge.
    samples = SUPER if size <= 48 else 2
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            px = (x + (sx + 0.5) / samples) / size * 2 - 1
            py = (y + (sy + 0.5) / samples) / size * 2 - 1
            if inside(px, py):
                hits += 1
    return hits / (samples * samples)


def near_segment(px, py, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= half_width


def pixel(size, x, y):
    """Straight (not premultiplied) BGRA of one pixel."""
    # Thicker strokes at the small sizes, so that the face still reads.
    rim = 0.16 if size <= 16 else 0.11
    hand = 0.11 if size <= 16 else 0.075
    disc = coverage(size, x, y, lambda px, py: math.hypot(px, py) <= 0.96)
    if disc == 0:
        return (0, 0, 0, 0)
    ring = coverage(size, x, y, lambda px, py: 0.96 - rim <= math.hypot(px, py) <= 0.96)
    # Hands at ten past ten: the hour hand towards 10, the minute hand to 2.
    hour = math.radians(-60)   # 10 o'clock, measured from 12
    minute = math.radians(60)  # 2 o'clock
    hands = coverage(size, x, y, lambda px, py:
                     near_segment(px, py, 0, 0, 0.45 * math.sin(hour), -0.45 * math.cos(hour), hand)
                     or near_segment(px, py, 0, 0, 0.68 * math.sin(minute),
                                     -0.68 * math.cos(minute), hand))
    hub = coverage(size, x, y, lambda px, py: math.hypot(px, py) <= hand * 1.6)
    # The hour marks at 12, 3, 6 and 9 where there is room for them.
    marks = 0.0
    if size >= 32:
        marks = coverage(size, x, y, lambda px, py: any(
            near_segment(px, py, 0.62 * dx, 0.62 * dy, 0.78 * dx, 0.78 * dy, hand * 0.8)
            for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0))))
    ink = max(ring, hands, hub, marks)
    face = (250, 244, 236)   # a warm white face
    dark = (70, 40, 20)      # dark blue-black ink, as BGR
    colour = tuple(round(f * (1 - ink) + d * ink) for f, d in zip(face, dark))
    return colour + (round(255 * disc),)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up, as a BMP is
        rows.append(b"".join(bytes(pixel(size, x, y)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)  # the alpha decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    return header + xor + and_mask


def png(size):
    """One image as a PNG file's bytes: 8-bit RGBA, rows top-down."""
    raw = b""
    for y in range(size):
        row = b"\0"  # no filter
        for x in range(size):
            b, g, r, a = pixel(size, x, y)
            row += bytes((r, g, b, a))
        raw += row

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if sys.argv[1:] == ["png"]:
        folder = os.path.join(os.path.dirname(__file__), "..", "web", "icons")
        os.makedirs(folder, exist_ok=True)
        for size in (192, 512):
            with open(os.path.join(folder, "icon-%d.png" % size), "wb") as file:
                file.write(png(size))
        return
    images = [image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(__file__), "..", "src", "ui", "quillomat.ico")
    with open(path, "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
