"""Reads an .xlsx results workbook with openpyxl and prints what it found, one fact a line.

Lines are tab-separated fields; in values a backslash, tab, newline and carriage return
are written as \\\\, \\t, \\n and \\r.

    sheets  <count>
    active  <index of the sheet shown when the file opens, from 0>
    freeze  <cell of the frozen pane, or empty>
    filter  <AutoFilter range, or empty>
    select  <pane>  <active cell>  <selected range>
    column  <letter>  <number format>          (columns A to O)
    cell    <reference>  <data type>  <number format>  <value>   (every cell with a value)

The lines after "active" are of the first sheet; each later sheet follows with the line

    sheet   <title>

and then the same lines (freeze to cell) of that sheet.
"""
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def escaped(value):
    text = "" if value is None else str(value)
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def emit(*fields):
    print("\t".join(escaped(field) for field in fields))


def emit_sheet(sheet):
    emit("freeze", sheet.freeze_panes)
    emit("filter", sheet.auto_filter.ref)
    for selection in sheet.sheet_view.selection:
        emit("select", selection.pane, selection.activeCell, selection.sqref)
    for index in range(1, 16):
        letter = get_column_letter(index)
        emit("column", letter, sheet.column_dimensions[letter].number_format)
    for (row, column), cell in sorted(sheet._cells.items()):
        if cell.value is not None:
            emit("cell", cell.coordinate, cell.data_type, cell.number_format, cell.value)


def main(path):
    book = openpyxl.load_workbook(path)
    emit("sheets", len(book.worksheets))
    emit("active", book.index(book.active))
    emit_sheet(book.worksheets[0])
    for sheet in book.worksheets[1:]:
        emit("sheet", sheet.title)
        emit_sheet(sheet)


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])
