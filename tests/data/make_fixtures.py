#!/usr/bin/env python3
"""Writes the small picture files the tests load, using only the standard library.

    python3 tests/data/make_fixtures.py        (run from anywhere; writes beside itself)

Files:
  pattern.bmp     16 x 16, 24 bits: red left half, blue right half, a green top-left pixel
  quads.jpg       16 x 16 grayscale baseline JPEG: four 8 x 8 blocks of gray 32, 96, 160, 224
  frames.gif      8 x 4 GIF with two frames: the first all red, the second all blue
  truncated.bmp   pattern.bmp cut after 80 bytes
  huge.bmp        a BMP header that claims 60000 x 60000 pixels with no pixels behind it
  huge.gif        a GIF whose screen and image claim 65535 x 65535 pixels, with a tiny body
  notpicture.txt  plain text
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp24(width, height, pixel):
    """pixel(x, y) -> (r, g, b); rows bottom-up, padded to 4 bytes."""
    row_size = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def pattern_pixel(x, y):
    if x == 0 and y == 0:
        return (0, 255, 0)
    return (255, 0, 0) if x < 8 else (0, 0, 255)


# --- JPEG: baseline, one gray component, DC only per block (AC all zero). ---

STD_DC_LUMA_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
STD_DC_LUMA_VALS = list(range(12))
# The standard AC luminance table; only EOB (0x00) is used, but a decoder may
# want a full table.
STD_AC_LUMA_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
STD_AC_LUMA_VALS = bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0"
    "2433627282090a161718191a25262728292a3435363738393a434445464748494a"
    "535455565758595a636465666768696a737475767778797a838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6"
    "c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa")


def huffman_codes(bits, vals):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = 0
                self.n = 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # pad with ones
        return bytes(self.out)


def jpeg_gray_blocks(blocks_x, blocks_y, gray):
    """gray(bx, by) -> level 0..255 of the whole 8 x 8 block."""
    dc_codes = huffman_codes(STD_DC_LUMA_BITS, STD_DC_LUMA_VALS)
    ac_codes = huffman_codes(STD_AC_LUMA_BITS, STD_AC_LUMA_VALS)
    w = BitWriter()
    previous = 0
    for by in range(blocks_y):
        for bx in range(blocks_x):
            # With all-ones quantisation the DC coefficient of a flat block is
            # 8 * (level - 128).
            dc = 8 * (gray(bx, by) - 128)
            diff = dc - previous
            previous = dc
            size = 0 if diff == 0 else abs(diff).bit_length()
            code, length = dc_codes[size]
            w.put(code, length)
            if size:
                w.put(diff if diff > 0 else diff + (1 << size) - 1, size)
            code, length = ac_codes[0x00]  # end of block
            w.put(code, length)
    scan = w.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    width, height = blocks_x * 8, blocks_y * 8
    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + bytes((1, 0x11, 0)))
    out += segment(0xC4, b"\x00" + bytes(STD_DC_LUMA_BITS) + bytes(STD_DC_LUMA_VALS))
    out += segment(0xC4, b"\x10" + bytes(STD_AC_LUMA_BITS) + STD_AC_LUMA_VALS)
    out += segment(0xDA, bytes((1, 1, 0x00, 0, 63, 0)))
    out += scan + b"\xff\xd9"
    return out


# --- GIF: LZW with a clear code often enough that the code size never grows. ---

def lzw_literal(indices, min_code_size):
    clear = 1 << min_code_size
    eoi = clear + 1
    width = min_code_size + 1
    codes = [clear]
    since_clear = 0
    for i in indices:
        if since_clear == clear - 2:
            codes.append(clear)
            since_clear = 0
        codes.append(i)
        since_clear += 1
    codes.append(eoi)
    acc = 0
    n = 0
    out = bytearray()
    for c in codes:
        acc |= c << n
        n += width
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for k in range(0, len(out), 255):
        chunk = out[k:k + 255]
        blocks += bytes([len(chunk)]) + chunk
    blocks += b"\0"
    return bytes(blocks)


def gif_frames(width, height, palette, frames, screen=None):
    sw, sh = screen or (width, height)
    out = b"GIF89a" + struct.pack("<HHBBB", sw, sh, 0xF0 | 0x01, 0, 0)  # 4-colour global table
    pal = list(palette) + [(0, 0, 0)] * (4 - len(palette))
    out += b"".join(bytes(c) for c in pal)
    for indices in frames:
        out += b"\x21\xF9\x04\x00\x0A\x00\x00\x00"  # graphic control: 0.1 s
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += lzw_literal(indices, 2)
    return out + b"\x3B"


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    pattern = bmp24(16, 16, pattern_pixel)
    write("pattern.bmp", pattern)
    write("quads.jpg", jpeg_gray_blocks(2, 2, lambda bx, by: (32, 96, 160, 224)[by * 2 + bx]))
    write("frames.gif", gif_frames(8, 4, [(255, 0, 0), (0, 0, 255)], [[0] * 32, [1] * 32]))
    write("truncated.bmp", pattern[:80])
    info = struct.pack("<IiiHHIIiiII", 40, 60000, 60000, 1, 24, 0, 0, 3780, 3780, 0, 0)
    write("huge.bmp", struct.pack("<2sIHHI", b"BM", 54 + 16, 0, 0, 54) + info + b"\0" * 16)
    big = gif_frames(8, 4, [(255, 0, 0)], [[0] * 32], screen=(65535, 65535))
    big = big.replace(struct.pack("<HHHHB", 0, 0, 8, 4, 0), struct.pack("<HHHHB", 0, 0, 65535, 65535, 0))
    write("huge.gif", big)
    write("notpicture.txt", b"This is not a picture.\n")


if __name__ == "__main__":
    main()
