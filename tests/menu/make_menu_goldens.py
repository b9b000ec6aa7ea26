#!/usr/bin/env python3
"""Writes the expected screens of the program's menus, tests/golden/menus/*.screen.

The screens are built here from the menus' stated layout (rectangles, texts
at given rows and columns, attribute numbers), not from the drawing code and
not from its output, so that a fault in either shows as a difference.  Run it
after changing a menu's layout, then review the files it wrote cell by cell
before committing them.

Attribute bytes: the test loads a table whose entries are all different, so
that every cell's byte tells which entry drew it.  The menus draw under bank
4, so attribute number n shows as entry n + 4:
    entry 4 (number 0) 1E -> key 0     entry 5 (number 1) 1F -> key 1
    entry 6 (number 2) 70 -> key 2     entry 0 (the cleared screen) 8F -> key 3
Keys are handed out by byte value, so with these bytes a key is the number.
"""
import os
import sys

# Must match the table loaded by the golden test (menu_golden_test.cpp).
ENTRY_BYTES = {0: 0x1E, 1: 0x1F, 2: 0x70}   # menu attribute number -> byte under bank 4
CLEARED = 0x8F                              # entry 0 under bank 0: vid_reset_screen
KEYS = "0123456789"

# Glyphs of the code page 437 bytes these screens use.
GLYPH = {0x18: "\u2191", 0x19: "\u2193", 0x1A: "\u2192", 0x1B: "\u2190",
         0xB3: "\u2502", 0xB4: "\u2524", 0xBA: "\u2551", 0xB9: "\u2563", 0xBB: "\u2557",
         0xBC: "\u255D", 0xBF: "\u2510", 0xC0: "\u2514", 0xC3: "\u251C", 0xC4: "\u2500",
         0xC8: "\u255A", 0xC9: "\u2554", 0xCC: "\u2560", 0xCD: "\u2550", 0xD9: "\u2518",
         0xDA: "\u250C"}

SINGLE = dict(tl=0xDA, tr=0xBF, bl=0xC0, br=0xD9, h=0xC4, v=0xB3, lj=0xC3, rj=0xB4)
DOUBLE = dict(tl=0xC9, tr=0xBB, bl=0xC8, br=0xBC, h=0xCD, v=0xBA, lj=0xCC, rj=0xB9)
ARROWS = "\x1b\x18\x19\x1a"


class Screen:
    def __init__(self):
        self.ch = [[0x20] * 81 for _ in range(26)]      # [row][column], 1-based
        self.attr = [[CLEARED] * 81 for _ in range(26)]

    def put(self, row, col, byte, number):
        assert 1 <= row <= 25 and 1 <= col <= 80, (row, col)
        self.ch[row][col] = byte
        self.attr[row][col] = ENTRY_BYTES[number]

    def text(self, row, col, s, number):
        for i, c in enumerate(s):
            self.put(row, col + i, ord(c), number)

    def field(self, row, first, last, s, number):
        """s from column first, blanks after it up to and including last."""
        assert len(s) <= last - first + 1, (s, first, last)
        self.text(row, first, s.ljust(last - first + 1), number)

    def fill(self, top, left, bottom, right, number, byte=0x20):
        for r in range(top, bottom + 1):
            for c in range(left, right + 1):
                self.put(r, c, byte, number)

    def box(self, left, top, right, bottom, style):
        """Frame in number 1, inside blanked in number 1."""
        self.fill(top, left, bottom, right, 1)
        for c in range(left + 1, right):
            self.put(top, c, style["h"], 1)
            self.put(bottom, c, style["h"], 1)
        for r in range(top + 1, bottom):
            self.put(r, left, style["v"], 1)
            self.put(r, right, style["v"], 1)
        self.put(top, left, style["tl"], 1)
        self.put(top, right, style["tr"], 1)
        self.put(bottom, left, style["bl"], 1)
        self.put(bottom, right, style["br"], 1)

    def divider(self, row, left, right, style):
        self.put(row, left, style["lj"], 1)
        for c in range(left + 1, right):
            self.put(row, c, style["h"], 1)
        self.put(row, right, style["rj"], 1)

    def glyph(self, row, col):
        b = self.ch[row][col]
        return GLYPH[b] if b in GLYPH else chr(b)

    def dump(self):
        used = sorted({self.attr[r][c] for r in range(1, 26) for c in range(1, 81)})
        key = {b: KEYS[i] for i, b in enumerate(used)}
        lines = ["".join(self.glyph(r, c) for c in range(1, 81)) for r in range(1, 26)]
        lines.append("attributes:" + "".join(" %s=%02X" % (key[b], b) for b in used))
        lines += ["".join(key[self.attr[r][c]] for c in range(1, 81)) for r in range(1, 26)]
        return "\n".join(lines) + "\n"

    def row_text(self, row, first, last):
        return "".join(chr(self.ch[row][c]) for c in range(first, last + 1))

    def row_numbers(self, row, first, last):
        inverse = {v: k for k, v in ENTRY_BYTES.items()}
        return {inverse.get(self.attr[row][c], "cleared") for c in range(first, last + 1)}


def margin_box(s, left, top, right, bottom, style):
    """A box one column in from each side, with blank margin columns at left and right."""
    for r in range(top, bottom + 1):
        s.put(r, left, 0x20, 1)
        s.put(r, right, 0x20, 1)
    s.box(left + 1, top, right - 1, bottom, style)


# --- MAIN: columns 1-80, rows 1-24, margins at 1 and 80, single line 2-79 ---
def main_menu():
    s = Screen()
    margin_box(s, 1, 1, 80, 24, SINGLE)
    s.divider(3, 2, 79, SINGLE)                       # title divider, row top + 2
    title = "Quorvane  Configuration  Utility                           Version 1.0"
    assert len(title) == 70
    s.text(2, 6, title, 0)                            # centred in 3..78: 3 + (76 - 70) / 2
    # Key hint: row 1 + 24, lead cell column 1 + 2 - 1, field columns 3..79.
    s.put(25, 2, 0x20, 0)
    s.field(25, 3, 79, ARROWS + " Select Function   ENTER Execute", 0)
    texts = ["Modify Quorvane Configuration Items", "Display Color Selection",
             "Restore Default Configuration", "Save Configuration and Exit",
             "Quit Without Saving Changes"]
    for n, t in enumerate(texts):
        row = 9 + 2 * n
        current = n == 0
        number = 2 if current else 1
        s.put(row, 23, 0x20, number)                  # lead cell
        s.field(row, 24, 61, t, number)               # width 37: 38 cells
        if not current:
            s.put(row, 24, ord(t[0]), 0)              # hot key: the first capital
    # Spot checks of the stated layout.
    assert s.row_text(2, 6, 75) == title and s.row_numbers(2, 3, 5) == {1}
    assert s.row_text(3, 2, 79) == "\xc3" + "\xc4" * 76 + "\xb4"
    assert s.row_numbers(9, 23, 61) == {2}
    assert s.row_numbers(25, 2, 79) == {0} and s.row_numbers(25, 1, 1) == {"cleared"}
    assert s.row_text(23, 3, 78) == " " * 76
    return s


# --- CONFIG: single-line box over columns 1-80, rows 1-24 ---
CONFIG_ITEMS = [
    ("Quorvane Path ", "C:\\45678901234567890123456789012345678901234567890123456789012",
     "  Set the path where Quorvane support files are stored."),
    ("File/Directory Limit", "4,294,967,295_______",
     "  Set the maximum number of files and directories to hold in memory."),
    ("Disk Logging Method", "STANDARD____________", "  Select disk logging method: quick or standard."),
    ("Display Type", "RGB/MONOCHROME______", "  Select the display type: RGB/monochrome or composite."),
    ("Display is \"flicker free\"", "YES_________________",
     "  Select whether Quorvane should slow down to prevent display \"snow\"."),
    ("Audible Error Indicator", "OFF_________________",
     "  Select whether Quorvane beeps on exception conditions."),
    ("Directory Display Highlight Bar", "SCROLLING___________",
     "  Fix or scroll the highlight bar in the directory display."),
    ("Keep Filespec", "YES_________________",
     "  Select whether the current filespec is kept when logging another disk."),
    ("File Display Format", "1 COLUMN____________",
     "  Set the default file display to either 1, 2, or 3 column format."),
    ("Filename Separator", "\".\"_________________",
     "  Set the filename/extension delimiter to either \".\" or space."),
    ("Small File Window Access", "NONSELECTABLE_______",
     "  Select whether the highlight bar should enter the small file window."),
    ("System and Hidden File Access", "YES_________________",
     "  Select whether Quorvane operates on system and hidden files."),
    ("Sort Criteria", "UNSORTED____________",
     "  Select the default sort criteria: name, extension, date, size, unsorted."),
    ("Sort Order", "DESCENDING__________", "  Set default sort order to either ascending or descending."),
    ("Printer Redirection", "STANDARD OUTPUT_____",
     "  Select print command output device: printer or standard output."),
    ("Print Form Length", "65,535 LINES________",
     "  Set lines per printed page.  0 means don't insert form feeds at all."),
]


def config_text(n):
    label, value, _ = CONFIG_ITEMS[n]
    text = label + value if n == 0 else label.ljust(56) + value
    assert len(text) == 76, (label, len(text))
    return text


def config_menu():
    s = Screen()
    s.box(1, 1, 80, 24, SINGLE)
    s.divider(3, 1, 80, SINGLE)                       # under the title
    s.divider(22, 1, 80, SINGLE)                      # bottom divider, row 24 - 2
    title = "Quorvane Configuration Items"
    s.text(2, 27, title, 0)                           # 2 + (79 - 28) / 2
    for n in range(16):
        number = 2 if n == 0 else 1                   # item 1 is current
        s.put(4 + n, 2, 0x20, number)
        s.field(4 + n, 3, 79, config_text(n), number)  # width 76: 77 cells
    s.put(21, 2, 0x20, 1)
    s.field(21, 3, 22, "Return to Main Menu", 1)      # width 19: 20 cells
    s.put(25, 2, 0x20, 0)
    s.field(25, 3, 79, ARROWS + " Select Item   ENTER Change Item", 0)
    s.field(23, 3, 78, CONFIG_ITEMS[0][2], 0)         # help line: row 1 + 23 - 1, dx - 3 cells
    assert s.row_text(2, 27, 54) == title
    assert s.row_text(22, 1, 80) == "\xc3" + "\xc4" * 78 + "\xb4"
    assert s.row_text(5, 79, 80) == " \xb3" and s.row_numbers(5, 2, 79) == {1}
    assert s.row_text(21, 3, 21) == "Return to Main Menu"
    return s


# --- Entry and message boxes: double line, margins at columns 1 and 80 ---
def two_line_box(top, first, first_width, second, second_width):
    s = Screen()
    margin_box(s, 1, top, 80, top + 3, DOUBLE)
    # Both items are fixed lines (item 1 stored as current): number 0,
    # lead cell at column 1 + 4 - 1, field from column 5.
    s.put(top + 1, 4, 0x20, 0)
    s.field(top + 1, 5, 5 + first_width, first, 0)
    s.put(top + 2, 4, 0x20, 0)
    s.field(top + 2, 5, 5 + second_width, second, 0)
    return s


def entry_box(prompt):
    s = two_line_box(22, prompt, 54, "->", 73)
    assert s.row_text(24, 5, 6) == "->" and s.row_numbers(24, 4, 78) == {0}
    assert s.row_text(23, 5 + len(prompt), 59).strip() == "" and s.row_numbers(23, 4, 59) == {0}
    assert s.row_numbers(23, 60, 78) == {1}
    return s


def message_box(first, first_width, second):
    return two_line_box(12, first, first_width, second, 60)


# --- Yes/no boxes: columns 19-65, rows 19-23, double line 20-64 ---
def yes_no_box(question, question_col, question_width, current):
    s = Screen()
    margin_box(s, 19, 19, 65, 23, DOUBLE)
    lead = 19 + question_col - 1
    s.put(20, lead, 0x20, 0)
    s.field(20, lead + 1, lead + 1 + question_width, question, 0)
    for item, text, col, width in ((2, " Yes", 14, 5), (3, " No", 28, 4)):
        lead = 19 + col - 1
        number = 2 if item == current else 1
        s.put(22, lead, 0x20, number)
        s.field(22, lead + 1, lead + 1 + width, text, number)
        if item != current:
            s.put(22, lead + 2, ord(text[1]), 0)      # hot key at position 2
    return s


def save_box():
    s = yes_no_box("Save configuration changes?", 9, 28, current=2)
    assert s.row_text(20, 28, 56) == "Save configuration changes?  " and s.row_numbers(20, 27, 56) == {0}
    assert s.row_text(22, 32, 38) == "  Yes  " and s.row_numbers(22, 32, 38) == {2}
    assert s.row_numbers(22, 46, 47) == {1} and s.row_numbers(22, 48, 48) == {0}
    assert s.row_numbers(22, 49, 51) == {1} and s.row_text(22, 48, 48) == "N"
    return s


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "golden", "menus")
    screens = {
        "MAIN": main_menu(),
        "CONFIG": config_menu(),
        "PATH": entry_box("Enter new Quorvane directory path"),
        "FILES": entry_box("Enter new file/directory capacity (100 to 65,535)"),
        "FORMSIZE": entry_box("Enter new print form length in lines (0 to 65,535)"),
        "READERR": message_box("Error reading QVANE.COM file.", 54,
                               "File is either corrupted, or is an incorrect version."),
        "WRITEERR": message_box("Error updating QVANE.COM file.", 54,
                                "File is either corrupted or is an incorrect version."),
        "OPENERR": message_box("Can't open QVANE.COM file.", 54,
                               "This file must be in the default drive and directory."),
        "BADVER": message_box("Error reading QVANE.COM file.", 61, "Program version number is incorrect."),
        "SAVE": save_box(),
        "QUIT": yes_no_box("Quit and throw away changes?", 9, 28, current=3),
        "RESTORE": yes_no_box("Throw away changes and restore defaults?", 3, 41, current=3),
    }
    for name, screen in screens.items():
        with open(os.path.join(out_dir, name + ".screen"), "w", encoding="utf-8", newline="\n") as f:
            f.write(screen.dump())


if __name__ == "__main__":
    main()
