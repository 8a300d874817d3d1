"""Reads a recording's CSV file with Python's csv module. Prints each row's fields joined by the
unit separator (0x1F), a row a line, then "same" when the csv module writes the rows back as the
file holds them byte for byte, "different" otherwise."""
import csv
import io
import sys

sys.stdout.reconfigure(encoding="utf-8")
with open(sys.argv[1], newline="", encoding="utf-8") as file:
    data = file.read()
rows = list(csv.reader(io.StringIO(data, newline="")))
again = io.StringIO(newline="")
csv.writer(again, lineterminator="\r\n").writerows(rows)
for row in rows:
    print("\x1f".join(row))
print("same" if again.getvalue() == data else "different")
