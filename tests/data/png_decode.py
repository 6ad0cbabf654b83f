#!/usr/bin/env python3
"""Decodes an 8-bit RGBA PNG with the standard library alone, checking every chunk's CRC and the
zlib stream (which checks its Adler-32), and writes the raw RGBA rows to a file.

usage: png_decode.py IN.png OUT.rgba   -> prints "WIDTH HEIGHT"
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("bad signature")
    pos, idat, header, seen = 8, b"", None, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            sys.exit("bad CRC in " + ctype.decode())
        seen.append(ctype)
        if ctype == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        pos += 12 + length
    if seen[0] != b"IHDR" or seen[-1] != b"IEND":
        sys.exit("bad chunk order")
    width, height, depth, colour, comp, filt, interlace = header
    if (depth, colour, comp, filt, interlace) != (8, 6, 0, 0, 0):
        sys.exit("not 8-bit RGBA")
    raw = zlib.decompress(idat)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        sys.exit("bad data length")
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            row[i] = (row[i] + pred) & 0xFF
        out += row
        prev = row
    open(sys.argv[2], "wb").write(out)
    print(width, height)


main()
