# Checks the amounts of a DBF table against their decimal texts, as
# python3-dbfread reads the stored bytes: each record has a character field
# TEXTO with the amount as written in the test, and numeric fields that hold
# it (or are blank). A numeric field must hold TEXTO rounded half away from
# zero to the field's decimals, right-aligned in its width. Prints one line
# "BAD field texto stored expected" per wrong field, then "CHECKED n".
import sys
from decimal import Decimal, ROUND_HALF_UP
from dbfread import DBF

t = DBF(sys.argv[1], encoding='cp1252', raw=True)
numeric = [f for f in t.fields if f.type == 'N']
checked = 0
for r in t.records:
    text = r['TEXTO'].decode('cp1252').strip()
    for f in numeric:
        stored = r[f.name].decode('ascii')
        if not stored.strip():
            continue
        q = Decimal(1).scaleb(-f.decimal_count)
        expected = str(Decimal(text).quantize(q, rounding=ROUND_HALF_UP))
        if expected.startswith('-') and Decimal(expected) == 0:
            expected = expected[1:]
        expected = expected.rjust(f.length)
        checked += 1
        if stored != expected:
            print('BAD', f.name, text, repr(stored), repr(expected))
print('CHECKED', checked)
