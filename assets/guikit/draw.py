#!/usr/bin/env python3
"""Draws the GUI kit's built-in pictures as small PNG files beside this script.

Run it after changing a drawing; the PNG files are kept in the tree and built
into the kit. Button pictures are 16 x 16 on their mask colour (grey
192,192,192 or magenta 255,0,255), which the kit makes transparent; the
window icon and the magnifier cursor are 32 x 32 with an alpha channel."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GREY = (192, 192, 192, 255)
MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
NAVY = (0, 0, 128, 255)
BLUE = (0, 64, 192, 255)
RED = (200, 0, 0, 255)
GREEN = (0, 128, 0, 255)
DARK = (64, 64, 64, 255)
MID = (128, 128, 128, 255)
LIGHT = (224, 224, 224, 255)
YELLOW = (255, 224, 0, 255)


class Canvas:
    def __init__(self, w, h, back):
        self.w, self.h = w, h
        self.px = [[back] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):          # filled, inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def triangle(self, tip_x, mid_y, half, depth, right, c):
        # A triangle pointing left or right: its tip at tip_x, its base depth pixels away.
        for d in range(depth + 1):
            x = tip_x - d if right else tip_x + d
            span = round(half * d / depth)
            for y in range(mid_y - span, mid_y + span + 1):
                self.dot(x, y, c)

    def ring(self, cx, cy, r_out, r_in, c):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r_in <= d <= r_out:
                    self.dot(x, y, c)

    def disc(self, cx, cy, r, c):
        self.ring(cx, cy, r, -1, c)

    def page(self, x0, y0, x1, y1, ink=DARK):
        self.rect(x0, y0, x1, y1, WHITE)
        self.frame(x0, y0, x1, y1, BLACK)
        for y in range(y0 + 3, y1 - 1, 2):
            self.line(x0 + 2, y, x1 - 2, y, ink)

    def save(self, name):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name + ".png"), "wb") as f:
            f.write(png)


def arrows():
    c = Canvas(16, 16, GREY)                 # first page: a bar and a triangle to the left
    c.rect(3, 3, 4, 12, NAVY)
    c.triangle(6, 7, 5, 6, False, NAVY)
    c.save("top2")
    c = Canvas(16, 16, GREY)                 # previous page
    c.triangle(4, 7, 6, 7, False, NAVY)
    c.save("previous2")
    c = Canvas(16, 16, GREY)                 # next page
    c.triangle(11, 7, 6, 7, True, NAVY)
    c.save("next2")
    c = Canvas(16, 16, GREY)                 # last page: a triangle to the right and a bar
    c.triangle(9, 7, 5, 6, True, NAVY)
    c.rect(11, 3, 12, 12, NAVY)
    c.save("bottom2")


def magnifier(c, cx, cy, r, width, handle):
    c.disc(cx, cy, r - 1, (200, 232, 255, 255))
    c.ring(cx, cy, r, r - width, BLACK)
    for i in range(handle):
        for t in range(width + 1):
            c.dot(cx + r - 1 + i + t // 2, cy + r - 1 + i - t // 2 + t % 2, DARK)


def pages():
    c = Canvas(16, 16, MAGENTA)              # zoom: a magnifier
    magnifier(c, 6, 6, 5, 1, 6)
    c.rect(4, 6, 8, 6, BLACK)
    c.rect(6, 4, 6, 8, BLACK)
    c.save("zoom2")
    c = Canvas(16, 16, GREY)                 # two pages side by side
    c.page(0, 2, 7, 13)
    c.page(8, 2, 15, 13)
    c.save("twopages2")
    c = Canvas(16, 16, GREY)                 # one page
    c.page(3, 1, 12, 14)
    c.save("onepage2")


def outputs():
    c = Canvas(16, 16, MAGENTA)              # a printer
    c.rect(4, 1, 11, 5, WHITE)
    c.frame(4, 1, 11, 5, BLACK)
    c.rect(1, 5, 14, 11, MID)
    c.frame(1, 5, 14, 11, BLACK)
    c.rect(3, 7, 4, 7, GREEN)
    c.rect(4, 10, 11, 14, WHITE)
    c.frame(4, 10, 11, 14, BLACK)
    c.line(6, 12, 9, 12, DARK)
    c.save("printer")
    c = Canvas(16, 16, MAGENTA)              # a PDF document: a page with a red band
    c.page(2, 0, 13, 15)
    c.rect(1, 5, 14, 10, RED)
    for x0 in (3, 7, 11):                    # three white marks for its letters
        c.rect(x0, 7, x0 + 1, 8, WHITE)
    c.save("pdf")
    c = Canvas(16, 16, MAGENTA)              # a word-processor document: a blue W
    c.page(2, 0, 13, 15)
    for x, y in ((4, 5), (5, 9), (6, 11), (7, 8), (8, 8), (9, 11), (10, 9), (11, 5)):
        c.rect(x, y - 1, x, y + 1, BLUE)
    c.line(4, 5, 6, 11, BLUE)
    c.line(6, 11, 8, 6, BLUE)
    c.line(8, 6, 10, 11, BLUE)
    c.line(10, 11, 12, 5, BLUE)
    c.save("word2")
    c = Canvas(16, 16, MAGENTA)              # a spreadsheet: a green grid
    c.rect(1, 1, 14, 14, WHITE)
    c.frame(1, 1, 14, 14, GREEN)
    for k in (5, 9):
        c.line(1, k, 14, k, GREEN)
        c.line(k, 1, k, 14, GREEN)
    c.rect(2, 2, 4, 4, GREEN)
    c.save("excel2")
    c = Canvas(16, 16, GREY)                 # leave: a door and an arrow out of it
    c.rect(2, 1, 9, 14, (150, 90, 40, 255))
    c.frame(2, 1, 9, 14, BLACK)
    c.dot(8, 8, YELLOW)
    c.rect(9, 7, 13, 8, RED)
    c.triangle(15, 7, 3, 3, True, RED)
    c.save("exit2")


def large():
    c = Canvas(32, 32, CLEAR)                # the window icon "Print"
    c.rect(9, 2, 22, 11, WHITE)
    c.frame(9, 2, 22, 11, BLACK)
    for y in (5, 8):
        c.line(11, y, 20, y, DARK)
    c.rect(2, 11, 29, 23, MID)
    c.frame(2, 11, 29, 23, BLACK)
    c.rect(5, 14, 7, 15, GREEN)
    c.rect(8, 20, 23, 29, WHITE)
    c.frame(8, 20, 23, 29, BLACK)
    for y in (23, 26):
        c.line(10, y, 21, y, DARK)
    c.save("print")
    c = Canvas(32, 32, CLEAR)                # the magnifier cursor "SEARCH": its lens at 11,11
    magnifier(c, 11, 11, 9, 2, 11)
    c.save("search")


if __name__ == "__main__":
    arrows()
    pages()
    outputs()
    large()
