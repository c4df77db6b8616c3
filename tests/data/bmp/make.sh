#!/usr/bin/env bash
# Writes the BMP fixtures with encoders we did not write (Debian's ImageMagick and Pillow), then
# derives the few kinds they do not write (top-down rows, a plain 16-bit file, palette faults)
# by changing header fields or pixel bytes. Not run by the tests: the files are kept.
#   apt-get install imagemagick python3-pil && bash make.sh
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/python3 - <<'EOF'
from PIL import Image
cols = [(255, 0, 0), (0, 128, 255), (30, 200, 90), (255, 255, 255), (10, 10, 10)]
def make(mode, f, name):
    im = Image.new(mode, (6, 4))
    for y in range(4):
        for x in range(6):
            im.putpixel((x, y), f(x, y))
    im.save(name)
make('RGB', lambda x, y: cols[(x + 2 * y) % 5], 'five.png')
make('RGB', lambda x, y: (255 * ((x * y + x) % 2),) * 3, 'two.png')
make('RGB', lambda x, y: (x * 40, y * 60, 200 - 10 * (x + 6 * y)), 'many.png')
make('RGBA', lambda x, y: cols[(x + y) % 5] + ((x * 51 + y * 7) % 256,), 'alpha.png')
Image.open('five.png').quantize(5).save('p8-info-full.bmp')  # 8 bits, 256 colours, 5 used
Image.open('alpha.png').save('rgbx32-plain.bmp')  # 32 bits, the fourth byte not alpha
EOF
convert two.png -type Bilevel BMP3:p1-info.bmp
convert two.png -type Bilevel BMP2:p1-core.bmp
convert five.png -type Palette BMP3:p4-info.bmp
convert five.png -type Palette BMP2:p4-core.bmp
convert many.png -type Palette -compress None BMP3:p8-info.bmp
convert many.png -type Palette BMP2:p8-core.bmp
convert five.png -define bmp:subtype=RGB565 BMP:rgb565-v5.bmp
convert five.png -define bmp:subtype=RGB555 BMP:rgb555-v5.bmp
convert five.png -define bmp:subtype=RGB555 BMP3:rgb555-plain.bmp
convert five.png -type TrueColor BMP3:rgb24.bmp
convert alpha.png BMP:argb32-v5.bmp
convert alpha.png -define bmp:subtype=ARGB4444 BMP:argb4444-v5.bmp
/usr/bin/python3 - <<'EOF'
import struct
def patch(src, dst, edit):
    b = bytearray(open(src, 'rb').read())
    edit(b)
    open(dst, 'wb').write(bytes(b))
def top_down(b):
    off, w, h, bits = struct.unpack_from('<I', b, 10)[0], *struct.unpack_from('<ii', b, 18), struct.unpack_from('<H', b, 28)[0]
    stride = (w * bits + 31) // 32 * 4
    rows = [b[off + i * stride: off + (i + 1) * stride] for i in range(h)]
    b[off: off + stride * h] = b''.join(reversed(rows))
    struct.pack_into('<i', b, 22, -h)
patch('rgb24.bmp', 'rgb24-top-down.bmp', top_down)
patch('argb32-v5.bmp', 'argb32-v5-top-down.bmp', top_down)
patch('p4-info.bmp', 'p4-info-top-down.bmp', top_down)
# ImageMagick marks this file as bit fields but writes no masks: as plain 5-5-5 it is right.
patch('rgb555-plain.bmp', 'rgb555-plain.bmp', lambda b: struct.pack_into('<I', b, 30, 0))
def short_palette(colours, entry):
    def edit(b):
        off = struct.unpack_from('<I', b, 10)[0]
        start = 14 + struct.unpack_from('<I', b, 14)[0]
        b[start + colours * entry: off] = b''
        struct.pack_into('<I', b, 10, start + colours * entry)
        if entry == 4:
            struct.pack_into('<I', b, 46, colours)
    return edit
patch('p8-info-full.bmp', 'p8-info-short.bmp', short_palette(5, 4))
patch('p8-core.bmp', 'p8-core-short.bmp', short_palette(24, 3))
def index_past_palette(b):
    off = struct.unpack_from('<I', b, 10)[0]
    b[off] = 7  # a palette of 5
patch('p8-info-short.bmp', 'bad-index-past-palette.bmp', index_past_palette)
EOF
rm p8-info-full.bmp
