"""Writes an RGBA picture as plain PNG without any imaging library, for the demo bundle's drawing scripts."""
import struct
import zlib


def png(width, height, pixel):
    """The PNG bytes of a width x height picture; pixel(x, y) answers the (r, g, b, a) at a pixel's centre."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
