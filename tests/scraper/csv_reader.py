"""Reads a CSV results file with Python's csv module and prints what it found, one fact a line.

Lines are tab-separated fields, escaped as workbook_reader.py escapes them.

    bom        1 when the file begins with the UTF-8 byte-order mark, else 0
    canonical  1 when writing the rows again with minimal RFC 4180 quoting and CR LF
               after every row gives the file's bytes exactly, else 0
    row        <field>...   (every row, in order)
"""
import csv
import io
import sys


def escaped(value):
    return (value.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def emit(*fields):
    print("\t".join(escaped(field) for field in fields))


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    bom = data.startswith(b"\xef\xbb\xbf")
    text = data.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL).writerows(rows)
    emit("bom", "1" if bom else "0")
    emit("canonical", "1" if again.getvalue() == text else "0")
    for row in rows:
        emit("row", *row)


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])
