#!/usr/bin/env python3
"""Reads a memory-variable file on its own, from the format alone, and prints
one line a record, then how the file ends:

    NAME C <text as hex>
    NAME N <byte 16> <byte 17> <value>
    NAME D <day number>
    NAME T <day number and fraction>
    NAME L T|F
    END 1A            (one 0x1A after the last record, nothing after it)
    END <what else>   (no end byte, bytes after it, a record cut short)

A header that breaks the layout (a name longer than ten, bytes that must be
zero and are not, a text without its closing zero) prints BAD and its reason.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    pos = 0
    while True:
        if pos == len(data):
            print("END none")
            return
        if data[pos] == 0x1A:
            print("END 1A" if pos + 1 == len(data) else "END 1A+%d" % (len(data) - pos - 1))
            return
        if len(data) - pos < 32:
            print("END cut header")
            return
        h = data[pos:pos + 32]
        pos += 32
        name_field = h[0:11]
        name = name_field.split(b"\0", 1)[0]
        if len(name) > 10 or any(name_field[len(name):]):
            print("BAD name field %s" % name_field.hex())
        if any(h[12:16]) or any(h[18:32]):
            print("BAD reserved bytes %s" % h.hex())
        if not h[11] & 0x80:
            print("BAD type byte %02x" % h[11])
        kind = chr(h[11] & 0x7F)
        b16, b17 = h[16], h[17]
        label = name.decode("latin-1")
        if kind == "C":
            size = b16 | (b17 << 8)
            value = data[pos:pos + size]
            if len(value) < size:
                print("END cut value")
                return
            if size == 0 or value[-1] != 0:
                print("BAD text without its closing zero")
            print("%s C %s" % (label, value[:-1].hex()))
            pos += size
        elif kind in "NDT":
            if len(data) - pos < 8:
                print("END cut value")
                return
            (number,) = struct.unpack("<d", data[pos:pos + 8])
            pos += 8
            if kind == "N":
                print("%s N %d %d %r" % (label, b16, b17, number))
            else:
                if (b16, b17) != (1, 0):
                    print("BAD size bytes %d %d" % (b16, b17))
                print("%s %s %r" % (label, kind, number))
        elif kind == "L":
            if len(data) - pos < 1:
                print("END cut value")
                return
            if (b16, b17) != (1, 0):
                print("BAD size bytes %d %d" % (b16, b17))
            print("%s L %s" % (label, "T" if data[pos] else "F"))
            pos += 1
        else:
            print("BAD type %r" % kind)


if __name__ == "__main__":
    main(sys.argv[1])
