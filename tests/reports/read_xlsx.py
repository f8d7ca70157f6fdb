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

With --styles first, the cells and the page are told in full instead:
titles|<rows>            the rows printed on every page ("$1:$5"), when set
area|<range>             the print area ("$A$6:$D$9"), when set
header|<raw codes>       the page header as the file keeps it, when set
headerpart|<L C R>|<font>|<size>|<text>   each section as openpyxl reads it
footer|..., footerpart|...                the same for the page footer
height|<row>|<points>    each row given a height
cell|<ref>|<type>|<value>|<font>|<size>|<bold>|<italic>|<underline>|<align>|<valign>|<wrap>|<indent>|<borders>|<format>
                         borders: each side with a line, as T:thin B:medium ...
result|<ref>|<value>     each formula's result as the file keeps it
"""
import re
import sys
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter


def thick(side):
    return side is not None and side.style == "thick"


def sheet_facts(sheet, column_fonts):
    print("sheet|%s" % sheet.title)
    print("freeze|%s" % (sheet.freeze_panes or "-"))
    for r in sorted(str(m) for m in sheet.merged_cells.ranges):
        print("merge|%s" % r)
    for letter, dim in sorted(sheet.column_dimensions.items(), key=lambda kv: kv[1].min or 0):
        span = "%s:%s" % (get_column_letter(dim.min), get_column_letter(dim.max))
        if dim.customWidth:
            print("width|%s|%s" % (span, "%g" % dim.width))
        if column_fonts and dim.style_id and dim.font is not None:
            print("colfont|%s|%s|%g" % (span, dim.font.name, dim.font.sz))


def sides(border):
    out = []
    for name, side in (("T", border.top), ("B", border.bottom), ("L", border.left), ("R", border.right)):
        if side is not None and side.style:
            out.append("%s:%s" % (name, side.style))
    return " ".join(out) or "-"


def raw_header_footer(path, tag):
    with zipfile.ZipFile(path) as z:
        xml = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    m = re.search("<%s>(.*?)</%s>" % (tag, tag), xml, re.DOTALL)
    if not m:
        return None
    text = m.group(1)
    for entity, char in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&apos;", "'"), ("&amp;", "&")):
        text = text.replace(entity, char)
    return text


def styles(path):
    book = openpyxl.load_workbook(path)
    results = openpyxl.load_workbook(path, data_only=True).worksheets[0]
    sheet = book.worksheets[0]
    sheet_facts(sheet, False)
    if sheet.print_title_rows:
        print("titles|%s" % sheet.print_title_rows)
    if sheet.print_area:
        area = sheet.print_area
        print("area|%s" % (",".join(area) if isinstance(area, (list, tuple)) else area))
    for tag, name, item in (("oddHeader", "header", sheet.oddHeader), ("oddFooter", "footer", sheet.oddFooter)):
        raw = raw_header_footer(path, tag)
        if raw is None:
            continue
        print("%s|%s" % (name, raw.replace("\n", "\\n")))
        for letter, part in (("L", item.left), ("C", item.center), ("R", item.right)):
            if part.text or part.font or part.size:
                print("%spart|%s|%s|%s|%s" % (name, letter, part.font or "-", part.size or "-",
                                              (part.text or "").replace("\n", "\\n")))
    for row, dim in sorted(sheet.row_dimensions.items()):
        if dim.customHeight:
            print("height|%d|%g" % (row, dim.height))
    for row in sheet.iter_rows():
        for c in row:
            border = sides(c.border)
            if c.value is None and border == "-":
                continue
            a, f = c.alignment, c.font
            value = "" if c.value is None else str(c.value)
            print("cell|%s|%s|%s|%s|%g|%d|%d|%s|%s|%s|%d|%d|%s|%s" % (
                c.coordinate, c.data_type, value.replace("\n", "\\n"), f.name, f.sz, 1 if f.b else 0,
                1 if f.i else 0, f.u or "-", a.horizontal or "-", a.vertical or "-", 1 if a.wrap_text else 0,
                int(a.indent or 0), border, c.number_format))
            if c.data_type == "f":
                print("result|%s|%s" % (c.coordinate, results[c.coordinate].value))


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    sheet_facts(sheet, True)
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
    if sys.argv[1] == "--styles":
        styles(sys.argv[2])
    else:
        main(sys.argv[1])
