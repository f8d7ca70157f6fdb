#!/usr/bin/env python3
"""Describes a workbook's first sheet, one fact per line, as openpyxl reads it.

sheet|<title>            the sheet's name
freeze|<cell>            the top left cell of the scrolling pane ("-" when none)
merge|<range>            each merged range
width|<columns>|<width>  each run of columns given a width (as stored), "A:A"
colfont|<columns>|<font>|<size>   the font of each run of columns
cell|<ref>|<type>|<value>|<font>|<size>|<colour>|<bold>|<align>|<borders>|<format>
                         every cell that holds a value or a border; type is
                         openpyxl's (s string, n number, f formula); borders
                         are the thick sides among T B L R.
"""
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def thick(side):
    return side is not None and side.style == "thick"


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    print("sheet|%s" % sheet.title)
    print("freeze|%s" % (sheet.freeze_panes or "-"))
    for r in sorted(str(m) for m in sheet.merged_cells.ranges):
        print("merge|%s" % r)
    for letter, dim in sorted(sheet.column_dimensions.items(), key=lambda kv: kv[1].min or 0):
        span = "%s:%s" % (get_column_letter(dim.min), get_column_letter(dim.max))
        if dim.customWidth:
            print("width|%s|%s" % (span, "%g" % dim.width))
        if dim.style_id and dim.font is not None:
            print("colfont|%s|%s|%g" % (span, dim.font.name, dim.font.sz))
    for row in sheet.iter_rows():
        for c in row:
            b = c.border
            sides = "".join(n for n, s in (("T", b.top), ("B", b.bottom), ("L", b.left), ("R", b.right)) if thick(s))
            if c.value is None and not sides:
                continue
            colour = c.font.color.rgb if c.font.color is not None and c.font.color.type == "rgb" else "-"
            value = "" if c.value is None else str(c.value)
            print("cell|%s|%s|%s|%s|%g|%s|%d|%s|%s|%s" % (
                c.coordinate, c.data_type, value.replace("\n", "\\n"), c.font.name, c.font.sz, colour,
                1 if c.font.b else 0, c.alignment.horizontal or "-", sides or "-", c.number_format))


if __name__ == "__main__":
    main(sys.argv[1])
