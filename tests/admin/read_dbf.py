# Prints a DBF table as python3-dbfread reads it: the header, the fields,
# then each record (deleted ones marked) with its values in field order.
import sys
from dbfread import DBF

t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict', load=True)
h = t.header
print('H', h.dbversion, h.numrecords, h.headerlen, h.recordlen)
for f in t.fields:
    print('F', f.name, f.type, f.length, f.decimal_count)


def shown(v):
    if v is None:
        return '-'
    if isinstance(v, bool):
        return 'T' if v else 'F'
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


for r in t.records:
    print('R', '|'.join(shown(v) for v in r.values()))
for r in t.deleted:
    print('X', '|'.join(shown(v) for v in r.values()))
