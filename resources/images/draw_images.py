#!/usr/bin/env python3
"""Draws Korvella's tool-bar images and program icon (our own artwork, plain shapes).

Usage: draw_images.py OUTDIR
Writes OUTDIR/toolbarN.bmp (the eight tool-bar images, NxN, side by side, 24-bit, magenta is
transparent; N = 32, 40, 48, 64 for 96, 120, 144 and 192 dpi), OUTDIR/navtreeN.bmp (the settings
tree's nine images, same format, N = 16, 20, 24, 32) and OUTDIR/korvella.ico (64, 48, 32, 24 and
16 pixels square, 32-bit with alpha). Every size is drawn from the shapes themselves, so none is a blurred copy of
another. Standard library only.
"""
import math
import struct
import sys

KEY = (255, 0, 255)  # transparent colour of the tool-bar strip
TOOLBAR_SIZES = (32, 40, 48, 64)
NAVTREE_SIZES = (16, 20, 24, 32)


class Canvas:
    """size pixels square; the drawing functions work in design units, unit pixels each."""

    def __init__(self, size, background, unit=1.0):
        self.size = size
        self.unit = unit
        self.px = [[background] * size for _ in range(size)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour

    def fill(self, inside, colour):
        """Paints every pixel whose centre satisfies inside(x, y), x and y in design units."""
        for y in range(self.size):
            for x in range(self.size):
                if inside((x + 0.5) / self.unit, (y + 0.5) / self.unit):
                    self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1 and not
                  (x0 + width <= x < x1 - width and y0 + width <= y < y1 - width), colour)

    def disc(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        def near(x, y):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
        self.fill(near, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        self.fill(inside, colour)


def plus(c, cx, cy):
    c.disc(cx, cy, 7.5, (255, 255, 255))
    c.disc(cx, cy, 6.5, (40, 150, 50))
    c.rect(cx - 4, cy - 1, cx + 4, cy + 1, (255, 255, 255))
    c.rect(cx - 1, cy - 4, cx + 1, cy + 4, (255, 255, 255))


def page(c, x0, y0, x1, y1):
    c.polygon([(x0, y0), (x1 - 6, y0), (x1, y0 + 6), (x1, y1), (x0, y1)], (110, 110, 120))
    c.polygon([(x0 + 1, y0 + 1), (x1 - 7, y0 + 1), (x1 - 1, y0 + 7), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)],
              (250, 250, 250))
    for y in range(y0 + 10, y1 - 3, 4):
        c.rect(x0 + 4, y, x1 - 4, y + 1, (170, 180, 200))


def folder(c):
    c.polygon([(3, 8), (12, 8), (15, 11), (29, 11), (29, 27), (3, 27)], (170, 120, 20))
    c.polygon([(4, 9), (12, 9), (15, 12), (28, 12), (28, 26), (4, 26)], (245, 200, 70))
    c.rect(4, 15, 28, 16, (200, 150, 40))


def add_file(c):
    page(c, 5, 2, 24, 28)
    plus(c, 22, 22)


def add_folder(c):
    folder(c)
    plus(c, 22, 22)


def delete(c):
    c.line(8, 8, 24, 24, 5, (180, 30, 30))
    c.line(24, 8, 8, 24, 5, (180, 30, 30))
    c.line(8, 8, 24, 24, 3, (235, 70, 60))
    c.line(24, 8, 8, 24, 3, (235, 70, 60))


def clear(c):
    c.rect(7, 8, 25, 10, (90, 90, 100))
    c.rect(13, 5, 19, 8, (90, 90, 100))
    c.polygon([(8, 11), (24, 11), (22, 29), (10, 29)], (90, 90, 100))
    c.polygon([(9, 12), (23, 12), (21, 28), (11, 28)], (200, 205, 215))
    for x in (13, 16, 19):
        c.rect(x, 14, x + 1, 26, (120, 125, 140))


def convert(c):
    c.disc(16, 16, 13, (30, 110, 40))
    c.disc(16, 16, 12, (60, 170, 70))
    c.polygon([(12, 9), (24, 16), (12, 23)], (255, 255, 255))


def stop(c):
    c.disc(16, 16, 13, (140, 20, 20))
    c.disc(16, 16, 12, (215, 50, 45))
    c.rect(11, 11, 21, 21, (255, 255, 255))


def settings(c):
    for k in range(8):
        a = k * math.pi / 4
        c.line(16, 16, 16 + 13 * math.cos(a), 16 + 13 * math.sin(a), 5, (70, 90, 120))
    c.disc(16, 16, 10, (70, 90, 120))
    c.disc(16, 16, 9, (150, 170, 200))
    c.disc(16, 16, 4, (70, 90, 120))
    c.disc(16, 16, 3, KEY)


def help_(c):
    c.disc(16, 16, 13, (20, 70, 150))
    c.disc(16, 16, 12, (50, 120, 210))
    white = (255, 255, 255)
    c.fill(lambda x, y: 3.0 <= math.hypot(x - 16, y - 12) <= 5.5 and not (x < 16 and y > 12), white)
    c.rect(15, 16, 18, 20, white)
    c.disc(16.5, 23.5, 1.8, white)


IMAGES = [add_file, add_folder, delete, clear, convert, stop, settings, help_]


# The settings tree's nodes: General, MP3, WAV, M4A, Opus, FLAC, Original audio, Tags, Output, Files,
# About (16x16).
def node_general(c):
    for k in range(6):
        a = k * math.pi / 3
        c.line(8, 8, 8 + 6.5 * math.cos(a), 8 + 6.5 * math.sin(a), 3, (70, 90, 120))
    c.disc(8, 8, 5, (70, 90, 120))
    c.disc(8, 8, 4, (150, 170, 200))
    c.disc(8, 8, 1.8, KEY)


def node_mp3(c):
    orange = (230, 110, 20)
    c.disc(4.5, 12, 2.8, orange)
    c.disc(11.5, 10.5, 2.8, orange)
    c.rect(6, 3, 7.5, 12, orange)
    c.rect(13, 1.5, 14.5, 10.5, orange)
    c.polygon([(6, 3), (14.5, 1.5), (14.5, 4), (6, 5.5)], orange)


def node_wav(c):
    c.rect(0, 7.5, 16, 8.5, (120, 140, 170))
    for x in range(1, 16, 2):
        h = 1 + 5 * abs(math.sin(x * 0.55))
        c.rect(x, 8 - h, x + 1, 8 + h, (30, 120, 200))


def node_m4a(c):
    """A phone: what M4A is made for."""
    c.rect(4, 1, 12, 15, (60, 60, 70))
    c.rect(5, 2.5, 11, 12, (90, 170, 230))
    c.disc(8, 13.5, 0.9, (200, 200, 210))


def node_opus(c):
    """Waves going out: audio over the web."""
    green = (40, 150, 90)
    c.disc(3.5, 12.5, 2, green)
    for r in (5.5, 9, 12.5):
        c.fill(lambda x, y, r=r: r - 0.8 <= math.hypot(x - 3.5, y - 12.5) <= r + 0.8 and x >= 3.5 and y <= 12.5,
               green)


def node_flac(c):
    """A box: the audio kept whole."""
    c.polygon([(2, 5), (8, 2), (14, 5), (8, 8)], (220, 180, 90))
    c.polygon([(2, 5), (8, 8), (8, 15), (2, 12)], (180, 130, 50))
    c.polygon([(8, 8), (14, 5), (14, 12), (8, 15)], (150, 100, 30))


def node_original(c):
    """Two waves alike: the audio as it came."""
    for y0, colour in ((4.5, (120, 80, 180)), (11.5, (90, 50, 150))):
        for x in range(1, 16, 2):
            h = 0.5 + 2.5 * abs(math.sin(x * 0.55))
            c.rect(x, y0 - h, x + 1, y0 + h, colour)


def node_tags(c):
    """A price tag on its string: what the file is called and who made it."""
    c.polygon([(1, 8), (6, 3), (14.5, 3), (14.5, 13), (6, 13)], (200, 150, 40))
    c.polygon([(2.5, 8), (6.5, 4.2), (13.3, 4.2), (13.3, 11.8), (6.5, 11.8)], (250, 210, 90))
    c.disc(6, 8, 1.3, (120, 80, 20))
    c.rect(8.5, 6.5, 12, 7.5, (150, 110, 30))
    c.rect(8.5, 9, 12, 10, (150, 110, 30))


def node_output(c):
    """A folder with a level meter: where the files go and how loud they are."""
    c.polygon([(1, 3), (6, 3), (7.5, 5), (15, 5), (15, 14), (1, 14)], (170, 120, 20))
    c.polygon([(2, 4), (6, 4), (7.5, 6), (14, 6), (14, 13), (2, 13)], (245, 200, 70))
    for x, h in ((4, 3), (7, 5), (10, 4), (12.5, 6)):
        c.rect(x, 12.5 - h, x + 1.5, 12.5, (40, 150, 90))


def node_files(c):
    """A film strip over a page: the videos and audio files taken in."""
    c.rect(1, 3, 11, 13, (40, 40, 50))
    c.rect(3, 5, 9, 11, (90, 170, 230))
    for y in (4, 7, 10):
        c.rect(1.5, y, 2.5, y + 1.5, (230, 230, 230))
        c.rect(9.5, y, 10.5, y + 1.5, (230, 230, 230))
    c.polygon([(8, 6), (15, 6), (15, 15), (8, 15)], (110, 110, 120))
    c.rect(9, 7, 14, 14, (250, 250, 250))
    c.disc(11.5, 12, 1.5, (230, 110, 20))
    c.rect(12.5, 8, 13.2, 12, (230, 110, 20))


def node_about(c):
    c.disc(8, 8, 7.5, (20, 70, 150))
    c.disc(8, 8, 6.5, (50, 120, 210))
    c.disc(8, 4.5, 1.3, (255, 255, 255))
    c.rect(7, 7, 9, 13, (255, 255, 255))


NODES = [node_general, node_mp3, node_wav, node_m4a, node_opus, node_flac, node_original, node_tags,
         node_output, node_files, node_about]


def bmp24(width, height, rows):
    """rows: list of pixel rows, top first."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def icon_image(size):
    """The program icon: a white note on a rounded orange tile."""
    scale = size / 32
    c = Canvas(size, None)
    r = 6 * scale
    c.fill(lambda x, y: (max(abs(x - size / 2) - (size / 2 - r - 1), 0) ** 2 +
                         max(abs(y - size / 2) - (size / 2 - r - 1), 0) ** 2) <= r * r, (230, 110, 20))
    white = (255, 255, 255)
    c.disc(11 * scale, 22 * scale, 4 * scale, white)
    c.rect(round(13 * scale), round(7 * scale), round(15.5 * scale), round(22 * scale), white)
    c.polygon([(13 * scale, 7 * scale), (24 * scale, 10 * scale), (24 * scale, 14 * scale),
               (13 * scale, 11 * scale)], white)
    return c


def ico(sizes):
    images = []
    for size in sizes:
        c = icon_image(size)
        pixels = bytearray()
        for row in reversed(c.px):
            for p in row:
                pixels += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytes(mask_stride * size)  # alpha carries transparency; the AND mask stays clear
        info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        images.append((size, info + pixels + mask))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def strip(draws, size, design):
    """The images (drawn on a design x design grid) side by side at size x size in one 24-bit
    bitmap, magenta where nothing is drawn."""
    canvases = []
    for draw in draws:
        c = Canvas(size, KEY, size / design)
        draw(c)
        canvases.append(c)
    rows = [sum((c.px[y] for c in canvases), []) for y in range(size)]
    return bmp24(size * len(canvases), size, rows)


def main(outdir):
    for size in TOOLBAR_SIZES:
        with open(f'{outdir}/toolbar{size}.bmp', 'wb') as f:
            f.write(strip(IMAGES, size, 32))
    for size in NAVTREE_SIZES:
        with open(f'{outdir}/navtree{size}.bmp', 'wb') as f:
            f.write(strip(NODES, size, 16))
    with open(f'{outdir}/korvella.ico', 'wb') as f:
        f.write(ico([64, 48, 32, 24, 16]))


if __name__ == '__main__':
    main(sys.argv[1])
