#!/usr/bin/env python3
"""Mean brightness (0..255, Rec. 601 luma) of a PNG screenshot, whole or in a box.

    tools/brightness.py shot.png                 # the whole picture
    tools/brightness.py shot.png X0 Y0 X1 Y1      # a box, fractions of the size (0..1, y down)

Reads 8-bit RGB and RGBA PNGs (what the game's --screenshot writes) with the standard library.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        return decode_png(f.read(), path)


def decode_png(data, path="picture"):
    """An 8-bit RGB(A) PNG's bytes -> (width, height, channels, rows of bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(f"{path}: only 8-bit RGB or RGBA pictures are read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    if len(sys.argv) not in (2, 6):
        sys.exit(__doc__)
    width, height, channels, rows = read_png(sys.argv[1])
    box = [float(v) for v in sys.argv[2:]] or [0, 0, 1, 1]
    x0, y0 = int(box[0] * width), int(box[1] * height)
    x1, y1 = max(x0 + 1, int(box[2] * width)), max(y0 + 1, int(box[3] * height))
    total, n = 0.0, 0
    for y in range(y0, min(y1, height)):
        line = rows[y]
        for x in range(x0, min(x1, width)):
            r, g, b = line[x * channels:x * channels + 3]
            total += 0.299 * r + 0.587 * g + 0.114 * b
            n += 1
    print(f"{total / max(n, 1):.1f}")


if __name__ == "__main__":
    main()
