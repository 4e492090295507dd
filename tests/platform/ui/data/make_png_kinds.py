# Writes the kinds-*.png fixtures: python3 make_png_kinds.py DIR
# Small PNGs of every colour type, bit depth and interlacing the decoder meets, written with zlib alone.
import struct, zlib, sys, os
out = sys.argv[1]
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def png(name, w, h, depth, ctype, rows, interlace=0, extra=b''):
    ihdr = struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace)
    raw = b''
    if interlace:
        # Adam7: the passes' rows, each with filter byte 0
        passes = [(0,0,8,8),(4,0,8,8),(0,4,4,8),(2,0,4,4),(0,2,2,4),(1,0,2,2),(0,1,1,2)]
        for (x0,y0,dx,dy) in passes:
            for y in range(y0, h, dy):
                xs = list(range(x0, w, dx))
                if not xs: continue
                raw += b'\0' + b''.join(rows[y][x] for x in xs)
    else:
        for r in rows: raw += b'\0' + b''.join(r)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(os.path.join(out, name), 'wb').write(data)
W, H = 5, 4
def px(x, y): return (x * 50 % 256, y * 60 % 256, (x + y) * 30 % 256, (x * 40 + y * 20) % 256)
png('kinds-rgb8.png', W, H, 8, 2, [[bytes(px(x, y)[:3]) for x in range(W)] for y in range(H)])
png('kinds-rgb16.png', W, H, 16, 2, [[b''.join(struct.pack('>H', c * 257 + x) for c in px(x, y)[:3]) for x in range(W)] for y in range(H)])
png('kinds-rgba16.png', W, H, 16, 6, [[b''.join(struct.pack('>H', c * 257) for c in px(x, y)) for x in range(W)] for y in range(H)])
png('kinds-gray8.png', W, H, 8, 0, [[bytes([px(x, y)[0]]) for x in range(W)] for y in range(H)])
png('kinds-grayalpha8.png', W, H, 8, 4, [[bytes([px(x, y)[0], px(x, y)[3]]) for x in range(W)] for y in range(H)])
png('kinds-rgba8-interlaced.png', W, H, 8, 6, [[bytes(px(x, y)) for x in range(W)] for y in range(H)], interlace=1)
# palette of 4 colours, 8-bit indices, with a tRNS chunk
plte = chunk(b'PLTE', bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 200, 200])) + chunk(b'tRNS', bytes([255, 128, 0]))
png('kinds-palette-trns.png', W, H, 8, 3, [[bytes([(x + y) % 4]) for x in range(W)] for y in range(H)], extra=plte)
# gray 1-bit, packed rows
def packbits(bits): 
    b = 0; n = 0; out = b''
    for bit in bits:
        b = (b << 1) | bit; n += 1
        if n == 8: out += bytes([b]); b = 0; n = 0
    if n: out += bytes([b << (8 - n)])
    return out
rows = [[packbits([(x + y) % 2 for x in range(W)])] for y in range(H)]
png('kinds-gray1.png', W, H, 1, 0, rows)
