#!/usr/bin/env python3
"""Draws quorvel.ico: a taped parcel, as one 32 x 32 and one 16 x 16 image
of 16 colours. Run from anywhere; writes the icon beside this script."""

import os
import struct

# The classic 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, OLIVE, SILVER, YELLOW, WHITE = 0, 1, 3, 7, 11, 15

# Faces of the parcel on a 32-unit grid: (colour, test of a point).
FRONT = (OLIVE, lambda x, y: 4 <= x < 22 and 12 <= y < 28)
TOP = (YELLOW, lambda x, y: 6 <= y < 12 and 4 + (12 - y) <= x < 22 + (12 - y))
SIDE = (MAROON, lambda x, y: 22 <= x < 28 and 12 - (x - 22) <= y < 28 - (x - 22))
FACES = [FRONT, TOP, SIDE]


def on_tape(face, x, y):
    """The tape runs down the middle of the front and across the top."""
    if face is FRONT:
        return 11.5 <= x < 14.5
    if face is TOP:
        return 11.5 <= x - (12 - y) < 14.5
    return False


def draw(size):
    """Returns rows of palette indices; None is a transparent pixel."""
    scale = 32 / size
    faces = [[None] * size for _ in range(size)]
    pixels = [[None] * size for _ in range(size)]
    for row in range(size):
        for column in range(size):
            x, y = (column + 0.5) * scale, (row + 0.5) * scale
            for face in FACES:
                if face[1](x, y):
                    faces[row][column] = face
                    pixels[row][column] = WHITE if on_tape(face, x, y) else face[0]
                    break
    # Outline every face where it meets another face or the background.
    for row in range(size):
        for column in range(size):
            face = faces[row][column]
            if face is None:
                continue
            for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                r, c = row + dr, column + dc
                outside = not (0 <= r < size and 0 <= c < size)
                if outside or faces[r][c] is not face:
                    pixels[row][column] = BLACK
                    break
    return pixels


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bitmap(pixels):
    """The icon image: header, palette, colour bits and AND mask, rows bottom up."""
    size = len(pixels)
    colour = b""
    mask = b""
    for row in reversed(pixels):
        nibbles = [0 if p is None else p for p in row]
        colour += padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is None else 0)
        mask += padded(bits.to_bytes(size // 8, "big"))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colour + mask


def icon(sizes):
    images = [bitmap(draw(size)) for size in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = len(data) + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return data + b"".join(images)


if __name__ == "__main__":
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quorvel.ico")
    with open(target, "wb") as out:
        out.write(icon([32, 16]))
