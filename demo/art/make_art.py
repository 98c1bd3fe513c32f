#!/usr/bin/env python3
"""Makes the demonstration program's pictures, using only the standard library.

    python3 make_art.py            writes the pictures next to this script
    python3 make_art.py --check    fails when a written picture differs from what
                                   this script makes (run by CTest)
    python3 make_art.py --out DIR  writes them into DIR instead

The pictures, and what the demonstration window relies on:

  imagelist2.bmp       48 x 16, 24 bits: the three 16 x 16 images of ImageList2 side
                       by side (a bell; a white open hand with a dark blue cuff; a
                       sheet of paper with a cyan emblem at its left edge). Masked
                       pixels are black, as an image list stores them.
  imagelist2_mask.bmp  48 x 16, 1 bit: their mask; a set bit is transparent.
  bmpimg.bmp           "BMPIMG": Windows bitmap, 39 x 35, 8 bits per pixel with a
                       256-colour palette, 2478 bytes.
  jpegimg.jpg          "JPEGIMG": baseline JPEG, 100 x 100, three components, 5631 bytes.
  gifimg.gif           "GIFIMG": GIF89a, 49 x 37, 1411 bytes.
  vesket.ico           the application icon: 32 x 32 in 16 colours.

The byte counts of the three resource pictures are those of the pictures the
window was designed with; the JPEG and GIF are brought to them with a comment
block. Everything here is deterministic, so --check compares bytes.
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Image list: three 16 x 16 images drawn as character grids. "." is masked.

IMAGE_PALETTE = {
    "k": (0, 0, 0),  # outline
    "y": (255, 224, 0),  # bell body
    "o": (160, 128, 0),  # bell shade
    "w": (255, 255, 255),  # white
    "h": (255, 255, 192),  # bell highlight
    "n": (0, 0, 128),  # dark blue cuff
    "b": (64, 64, 192),  # cuff button
    "g": (128, 128, 128),  # grey lines on the paper
    "s": (192, 192, 192),  # folded corner
    "c": (0, 255, 255),  # cyan emblem
    "t": (0, 128, 128),  # emblem outline
}

BELL = [
    ".......kk.......",
    "......kyyk......",
    ".....kyyyyk.....",
    "....khyyyyok....",
    "....khyyyyok....",
    "...khyyyyyyok...",
    "...khyyyyyyok...",
    "...kyyyyyyyok...",
    "..khyyyyyyyyok..",
    "..kyyyyyyyyyok..",
    ".kyyyyyyyyyyyok.",
    "kkkkkkkkkkkkkkkk",
    ".kooooooooooook.",
    "......kook......",
    ".......kk.......",
    "................",
]

HAND = [
    "......kk........",
    "...kk.kwk.kk....",
    "..kwwkkwkkwwk...",
    "..kwwkkwkkwwk...",
    "..kwwkkwkkwwkkk.",
    "..kwwkkwkkwwkwwk",
    "..kwwkkwkkwwkwwk",
    "..kwwwwwwwwwkwwk",
    "..kwwwwwwwwwwwk.",
    "..kwwwwwwwwwwwk.",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwk...",
    "....kwwwwwwk....",
    "....knnnnnnk....",
    "....knnbnnnk....",
    "....kkkkkkkk....",
]

PAPER = [
    "...kkkkkkkk.....",
    "...kwwwwwwksk...",
    "...kwwwwwwkssk..",
    "...kwwwwwwkkkkk.",
    "..tttwggggggwwk.",
    ".tcccwwwwwwwwwk.",
    "tcccccgggggggwk.",
    "tcccccwwwwwwwwk.",
    ".tccctgggggggwk.",
    "..tttwwwwwwwwwk.",
    "...kwwgggggggwk.",
    "...kwwwwwwwwwwk.",
    "...kwwgggggggwk.",
    "...kwwwwwwwwwwk.",
    "...kwwwwwwwwwwk.",
    "...kkkkkkkkkkkk.",
]

IMAGES = [BELL, HAND, PAPER]


def check_grid(grid):
    assert len(grid) == 16, "an image has 16 rows"
    for row in grid:
        assert len(row) == 16, "row %r is not 16 wide" % row
        for ch in row:
            assert ch == "." or ch in IMAGE_PALETTE, "unknown colour %r" % ch


def bmp_file(width, height, bpp, palette, rows):
    """A BITMAPINFOHEADER file; rows are bytes top to bottom, already packed."""
    stride = ((width * bpp + 31) // 32) * 4
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    body = b"".join(row.ljust(stride, b"\0") for row in reversed(rows))
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(body), 3780, 3780, len(palette),
                       len(palette))
    return header + info + pal + body


def pack_bits(bits):
    out = bytearray()
    for i in range(0, len(bits), 8):
        byte = 0
        for j, bit in enumerate(bits[i:i + 8]):
            byte |= (1 if bit else 0) << (7 - j)
        out.append(byte)
    return bytes(out)


def image_list_files():
    for grid in IMAGES:
        check_grid(grid)
    colour_rows, mask_rows = [], []
    for y in range(16):
        row, mask = bytearray(), []
        for grid in IMAGES:
            for ch in grid[y]:
                r, g, b = IMAGE_PALETTE.get(ch, (0, 0, 0))
                row += bytes((b, g, r))
                mask.append(ch == ".")
        colour_rows.append(bytes(row))
        mask_rows.append(pack_bits(mask))
    colour = bmp_file(48, 16, 24, [], colour_rows)
    mask = bmp_file(48, 16, 1, [(0, 0, 0), (255, 255, 255)], mask_rows)
    return colour, mask


# ---------------------------------------------------------------------------
# BMPIMG: 39 x 35, 8 bits, 256 colours. A small landscape: sky, sun, hills.


def bmp_palette():
    # A 6 x 6 x 6 colour cube (216 entries) and 40 greys.
    pal = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                pal.append((r * 51, g * 51, b * 51))
    for i in range(40):
        v = round(i * 255 / 39)
        pal.append((v, v, v))
    assert len(pal) == 256
    return pal


def cube_index(r, g, b):
    q = lambda v: max(0, min(5, int(round(v / 51.0))))
    return q(r) * 36 + q(g) * 6 + q(b)


def bmpimg():
    w, h = 39, 35
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            hill = 22 + 4 * math.sin(x / 6.0) + (3 if x > 24 else 0) * math.sin((x - 24) / 3.0)
            if (x - 29) ** 2 + (y - 8) ** 2 <= 20:
                colour = (255, 255, 0) if (x - 29) ** 2 + (y - 8) ** 2 <= 10 else (255, 204, 0)
            elif y >= hill:
                depth = y - hill
                colour = (0, 204 - min(153, int(depth * 12)), 0) if (x + y) % 7 else (51, 153, 0)
            else:
                colour = (102, 153 + y * 3, 255)
            row.append(cube_index(*colour))
        # A grey frame, from the grey ramp at the end of the palette.
        rows.append(bytes(row))
    rows = [bytearray(r) for r in rows]
    for x in range(w):
        rows[0][x] = rows[h - 1][x] = 216 + 13
    for y in range(h):
        rows[y][0] = rows[y][w - 1] = 216 + 13
    data = bmp_file(w, h, 8, bmp_palette(), [bytes(r) for r in rows])
    assert len(data) == 2478, len(data)
    return data


# ---------------------------------------------------------------------------
# JPEGIMG: a baseline JPEG encoder (JFIF, 4:4:4, the standard Huffman tables).

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
    28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61,
    54, 47, 55, 62, 63
]

LUMA_Q = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51,
    87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99
]

CHROMA_Q = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99,
    99, 99, 99
] + [99] * 32

# Standard tables: bit counts for lengths 1..16, then the values.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65,
    0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
    0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa
])
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
    0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16,
    0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86,
    0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9,
    0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa
])


def huffman_codes(table):
    counts, values = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | (code & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # byte stuffing
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # pad with one-bits


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
ALPHA = [math.sqrt(0.5)] + [1.0] * 7


def fdct(block):
    # Separable 8 x 8 forward DCT; block is 64 level-shifted samples, row by row.
    tmp = [0.0] * 64
    for y in range(8):
        for u in range(8):
            tmp[y * 8 + u] = sum(block[y * 8 + x] * COS[u][x] for x in range(8)) * ALPHA[u] / 2
    out = [0.0] * 64
    for u in range(8):
        for v in range(8):
            out[v * 8 + u] = sum(tmp[y * 8 + u] * COS[v][y] for y in range(8)) * ALPHA[v] / 2
    return out


def scaled_table(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - quality * 2
    return [max(1, min(255, (q * scale + 50) // 100)) for q in base]


def bit_size(v):
    v = abs(v)
    n = 0
    while v:
        n += 1
        v >>= 1
    return n


def encode_jpeg(width, height, pixel, quality):
    """pixel(x, y) -> (r, g, b). Returns the JPEG bytes."""
    lq, cq = scaled_table(LUMA_Q, quality), scaled_table(CHROMA_Q, quality)
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    planes = [[0.0] * (width * height) for _ in range(3)]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            planes[0][y * width + x] = 0.299 * r + 0.587 * g + 0.114 * b
            planes[1][y * width + x] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128
            planes[2][y * width + x] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128
    bits = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = []
                for y in range(8):
                    sy = min(by + y, height - 1)
                    for x in range(8):
                        sx = min(bx + x, width - 1)
                        block.append(planes[c][sy * width + sx] - 128)
                coeffs = fdct(block)
                table = lq if c == 0 else cq
                zz = [int(round(coeffs[ZIGZAG[i]] / table[i])) for i in range(64)]
                t = 0 if c == 0 else 1
                diff = zz[0] - previous[c]
                previous[c] = zz[0]
                size = bit_size(diff)
                bits.put(*dc[t][size])
                if size:
                    bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                run = 0
                for i in range(1, 64):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac[t][0xF0])
                        run -= 16
                    size = bit_size(zz[i])
                    bits.put(*ac[t][(run << 4) | size])
                    bits.put(zz[i] if zz[i] > 0 else zz[i] + (1 << size) - 1, size)
                    run = 0
                if run:
                    bits.put(*ac[t][0x00])
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 1, 96, 96, 0, 0))
    out += segment(0xDB, bytes([0x00] + [lq[i] for i in range(64)]))
    out += segment(0xDB, bytes([0x01] + [cq[i] for i in range(64)]))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xC4, bytes([cls_id] + table[0] + table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bits.out
    out += b"\xFF\xD9"
    return bytes(out)


def jpeg_pixel(x, y):
    # A red-orange disc with a highlight on a blue-to-cyan sky over green ground.
    dx, dy = x - 50, y - 44
    d = math.hypot(dx, dy)
    if d < 30:
        light = max(0.0, 1.0 - math.hypot(x - 40, y - 34) / 40)
        return (230 + 25 * light, 80 + 150 * light, 30 + 120 * light)
    if y > 80:
        return (40, 140 + (y - 80) * 3, 50)
    return (40 + y, 90 + y * 1.5, 230)


def pad_jpeg(data, size):
    # A COM segment right after SOI; its payload is as long as it needs to be.
    need = size - len(data)
    assert need >= 4, "the JPEG is %d bytes, too large for %d" % (len(data), size)
    text = b"Vesket demonstration picture. "
    payload = (text * (need // len(text) + 1))[:need - 4]
    return data[:2] + struct.pack(">BBH", 0xFF, 0xFE, len(payload) + 2) + payload + data[2:]


def jpegimg():
    data = encode_jpeg(100, 100, jpeg_pixel, 90)
    data = pad_jpeg(data, 5631)
    assert len(data) == 5631
    return data


# ---------------------------------------------------------------------------
# GIFIMG: GIF89a, 49 x 37, 16 colours, LZW.

GIF_PALETTE = [(255, 255, 255), (0, 0, 0), (255, 0, 0), (128, 0, 0), (255, 255, 0), (0, 128, 0), (0, 255, 0),
               (0, 0, 255), (0, 0, 128), (0, 255, 255), (192, 192, 192), (128, 128, 128), (255, 128, 0),
               (255, 192, 203), (128, 64, 0), (224, 240, 255)]


def gif_pixel(x, y):
    # A house with a red roof under a pale sky, on grass.
    if y >= 31:
        return 5 if (x + y) % 3 else 6
    if 9 <= x <= 39 and 17 <= y <= 30:
        if 14 <= x <= 20 and 20 <= y <= 25:
            return 9 if x != 17 and y != 22 else 1  # window
        if 27 <= x <= 33 and 21 <= y <= 30:
            return 14 if x != 32 or y != 26 else 4  # door and knob
        return 4 if x in (9, 39) or y == 17 else 12
    roof_half = (y - 4) * 21 // 12
    if 4 <= y <= 16 and abs(x - 24) <= roof_half:
        return 3 if abs(x - 24) >= roof_half - 1 else 2
    if (x - 43) ** 2 + (y - 5) ** 2 <= 12:
        return 4  # sun
    return 15


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code, width = end + 1, min_code_size + 1
    emit(clear, width)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {(i,): i for i in range(clear)}
            next_code, width = end + 1, min_code_size + 1
        prefix = (index,)
    if prefix:
        emit(table[prefix], width)
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    return bytes(out) + b"\0"


def gif_comment(size):
    # A comment extension of exactly size bytes: 21 FE, sub-blocks, 00.
    text = b"Vesket demonstration picture. "
    body = size - 3
    assert body >= 2, "no room for a comment of %d bytes" % size
    chunks = []
    while body > 0:
        n = min(256, body)
        if body - n == 1:
            n -= 1  # never leave a lone byte, which cannot hold a sub-block
        chunks.append(n)
        body -= n
    out = bytearray(b"\x21\xFE")
    for n in chunks:
        out.append(n - 1)
        out += (text * (n // len(text) + 1))[:n - 1]
    out.append(0)
    assert len(out) == size
    return bytes(out)


def gifimg():
    w, h = 49, 37
    indices = [gif_pixel(x, y) for y in range(h) for x in range(w)]
    screen = struct.pack("<6sHHBBB", b"GIF89a", w, h, 0xF3, 0, 0)  # global table of 16 colours
    table = b"".join(bytes(c) for c in GIF_PALETTE)
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + bytes([4]) + sub_blocks(lzw(indices, 4))
    core_size = len(screen) + len(table) + len(image) + 1
    comment = gif_comment(1411 - core_size)
    data = screen + table + comment + image + b"\x3B"
    assert len(data) == 1411, len(data)
    return data


# ---------------------------------------------------------------------------
# The application icon: 32 x 32, 4 bits per pixel (the 16 standard colours).

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]


def icon_pixel(x, y):
    """Colour index and transparency: a label card with a blue band and a "V"."""
    inside = 2 <= x <= 29 and 3 <= y <= 28
    corner = (x in (2, 29)) and (y in (3, 28))
    if not inside or corner:
        return 0, True
    if x in (2, 29) or y in (3, 28):
        return 0, False  # outline
    if y <= 10:
        return 12, False  # blue band, like the menu
    # A white card with a "V" in navy and a red underline.
    if y == 25 and 9 <= x <= 22:
        return 9, False
    v = y - 12
    if 0 <= v <= 10 and (abs(x - (9 + v // 2)) <= 1 or abs(x - (22 - v // 2)) <= 1):
        return 4, False
    return 15, False


def icon_file():
    xor_rows, and_rows = [], []
    for y in range(32):
        nibbles, mask = [], []
        for x in range(32):
            index, transparent = icon_pixel(x, y)
            nibbles.append(index)
            mask.append(transparent)
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, 32, 2)))
        and_rows.append(pack_bits(mask))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA)
    body = b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(body), 0, 0, 16, 0)
    image = info + pal + body
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


# ---------------------------------------------------------------------------


def all_files():
    colour, mask = image_list_files()
    return {
        "imagelist2.bmp": colour,
        "imagelist2_mask.bmp": mask,
        "bmpimg.bmp": bmpimg(),
        "jpegimg.jpg": jpegimg(),
        "gifimg.gif": gifimg(),
        "vesket.ico": icon_file(),
    }


def main(argv):
    out = HERE
    check = False
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--check":
            check = True
        elif a == "--out" and args:
            out = args.pop(0)
        else:
            print("usage: make_art.py [--check] [--out DIR]", file=sys.stderr)
            return 2
    files = all_files()
    if check:
        bad = []
        for name, data in sorted(files.items()):
            path = os.path.join(out, name)
            try:
                with open(path, "rb") as f:
                    on_disk = f.read()
            except OSError as e:
                bad.append("%s: cannot read (%s)" % (path, e.strerror))
                continue
            if on_disk != data:
                bad.append("%s: differs from what make_art.py makes" % path)
        for line in bad:
            print(line, file=sys.stderr)
        if not bad:
            print("%d pictures match their generator" % len(files))
        return 1 if bad else 0
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(files.items()):
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(data)
        print("%s (%d bytes)" % (path, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
