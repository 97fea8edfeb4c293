#!/usr/bin/env python3
"""Writes the crafted pictures of this folder: small files whose headers
declare far more pixels than their bytes hold. Run from this folder."""
import struct
import zlib


def chunk(kind, data, length=None):
    body = kind + data
    return struct.pack(">I", len(data) if length is None else length) + body + (
        struct.pack(">I", zlib.crc32(body)) if length is None else b"")


def png_ihdr(width, height, depth=8, colour=2):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))


SIGNATURE = b"\x89PNG\r\n\x1a\n"

# 41 bytes: a text chunk declaring 2 GB right after the header.
with open("text-chunk-2gb.png", "wb") as f:
    f.write(SIGNATURE + png_ihdr(1000, 1000) + chunk(b"tEXt", b"", 0x7FFFFFF0))

# 16384 x 16384 whose image data is not deflate at all: its size is still
# read from the header.
with open("bad-data-16384.png", "wb") as f:
    f.write(SIGNATURE + png_ihdr(16384, 16384, 1, 0) + chunk(b"IDAT", b"\x55" * 40000) + chunk(b"IEND", b""))

# 154 bytes: a 32-bit BMP with a V5 header declaring 16384 x 16384.
def bmp(width, height, bits, pixels, offset=None, header=40, compression=0):
    info_size = header
    off = 14 + info_size if offset is None else offset
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression, 0, 2835, 2835, 0, 0)
    if header > 40:
        masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
        info += masks + b"\0" * (header - 40 - len(masks))
    body = info + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, off) + body


with open("truncated-32bit-16384.bmp", "wb") as f:
    f.write(bmp(16384, 16384, 32, b"\x80" * 16, header=124, compression=3))

# An 8 x 8 24-bit BMP holding two of its eight rows.
with open("truncated-8x8.bmp", "wb") as f:
    f.write(bmp(8, 8, 24, b"\x40" * 48))

# An 8 x 8 24-bit BMP with all its rows, whose pixel offset points past its end.
with open("offset-past-end.bmp", "wb") as f:
    f.write(bmp(8, 8, 24, b"\x40" * 192, offset=4096))

# A GIF screen of 65535 x 65535 around a 1 x 1 frame.
with open("screen-65535.gif", "wb") as f:
    f.write(b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x4c\x01\x00\x3b")

# An uncompressed RGB TIFF declaring 16384 x 16384, its one strip absent.
def tiff_entry(tag, kind, value):
    if kind == 3:
        return struct.pack("<HHIHH", tag, kind, 1, value, 0)
    return struct.pack("<HHII", tag, kind, 1, value)


entries = [tiff_entry(256, 4, 16384), tiff_entry(257, 4, 16384), tiff_entry(258, 3, 8), tiff_entry(259, 3, 1),
           tiff_entry(262, 3, 2), tiff_entry(273, 4, 200), tiff_entry(277, 3, 3), tiff_entry(278, 4, 16384),
           tiff_entry(279, 4, 16384 * 16384 * 3)]
with open("header-only-16384.tif", "wb") as f:
    f.write(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)) + b"".join(entries) +
            struct.pack("<I", 0))

# A WebP canvas of 16384 x 16384 with nothing in it but an empty chunk.
vp8x = (b"VP8X" + struct.pack("<I", 10) + b"\0\0\0\0" + (16383).to_bytes(3, "little") +
        (16383).to_bytes(3, "little") + b"EXIF" + struct.pack("<I", 0))
with open("canvas-16384.webp", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + len(vp8x)) + b"WEBP" + vp8x)

# A JPEG declaring 65500 x 65500: a small real file with its frame size
# changed, its scan data ending after a few hundred bytes.
with open("../../imaging/fuzz-corpus/grey.jpg", "rb") as f:
    jpeg = bytearray(f.read())
i = 2
while i + 9 < len(jpeg):
    if jpeg[i] == 0xFF and jpeg[i + 1] in (0xC0, 0xC1, 0xC2):
        jpeg[i + 5:i + 9] = struct.pack(">HH", 65500, 65500)
        break
    if jpeg[i] == 0xFF and 0xC0 <= jpeg[i + 1] <= 0xFE:
        i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3])
    else:
        i += 1
with open("declared-65500.jpg", "wb") as f:
    f.write(bytes(jpeg))
