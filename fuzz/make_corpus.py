#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

Each seed is a path through the program a person would take, so the fuzzer
starts from inputs that reach every screen and both ends of every file
operation, and mutates from there.  Run it again after changing a seed;
the files it writes are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Key words: scan code high, character low (US layout).
ENTER, ESC, BACKSPACE, TAB = 0x1C0D, 0x011B, 0x0E08, 0x0F09
UP, DOWN, LEFT, RIGHT = 0x4800, 0x5000, 0x4B00, 0x4D00
HOME, END, PGUP, PGDN = 0x4700, 0x4F00, 0x4900, 0x5100
F = [0, 0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200]
SCANS = {c: s for row, first in (("1234567890-=", 0x02), ("qwertyuiop[]", 0x10),
                                 ("asdfghjkl;'`", 0x1E), ("\\zxcvbnm,./", 0x2B))
         for s, c in enumerate(row, first)}


def typed(text):
    out = []
    for c in text:
        if c == " ":
            out.append(0x3920)
        else:
            out.append((SCANS.get(c.lower(), 0) << 8) | ord(c))
    return out


def record(**changes):
    path = b"C:\\QVANE\x00" + b" " * 42
    fields = dict(magic=0xBEAD, version=0x0102, path=path, file_limit=18000, disk_logging=0,
                  display_type=0x20, flicker_free=0xFF, audible_error=0xFF, highlight_bar=0,
                  keep_filespec=0, display_format=0, name_separator=0x2E, small_window=0,
                  system_hidden=0, sort_criteria=0, sort_order=0xFF, print_redirection=4,
                  form_length=55, reserved=b"\0\0\0",
                  mono=bytes([0x0F, 0x07, 0x70, 0x8F, 0x0F, 0x07, 0x70, 0x8F]),
                  colour=bytes([0x0E, 0x03, 0x70, 0x8E, 0x0F, 0x03, 0x70, 0x8E]))
    fields.update(changes)
    r = struct.pack("<HH51sHBBBBBBBBBBBBHH3s8s8s", fields["magic"], fields["version"],
                    fields["path"], fields["file_limit"], fields["disk_logging"],
                    fields["display_type"], fields["flicker_free"], fields["audible_error"],
                    fields["highlight_bar"], fields["keep_filespec"], fields["display_format"],
                    fields["name_separator"], fields["small_window"], fields["system_hidden"],
                    fields["sort_criteria"], fields["sort_order"], fields["print_redirection"],
                    fields["form_length"], fields["reserved"], fields["mono"], fields["colour"])
    assert len(r) == 92
    return r


def program_input(rec, keys, mono=False):
    data = rec + b"".join(struct.pack("<H", k) for k in keys)
    return data + (b"\x01" if mono else b"")


MODIFY = [ENTER]                      # MAIN opens on Modify
EVERY_ITEM = [DOWN, DOWN] + [ENTER, DOWN] * 13   # items 3 to 15, each chosen once
ODD = record(display_type=0x10, sort_criteria=9, flicker_free=0x01, print_redirection=7,
             name_separator=0x41, path=b"D:" + b"X" * 49, file_limit=7)

PROGRAM = {
    "esc_at_once": program_input(record(), [ESC]),
    "quit_hot_key": program_input(record(), typed("q")),
    "every_item_then_save": program_input(record(), MODIFY + EVERY_ITEM + [ESC] + typed("sy")),
    "every_item_twice_then_quit": program_input(
        record(), MODIFY + EVERY_ITEM + [HOME] + EVERY_ITEM + [ESC, ESC] + typed("y")),
    "path_entry": program_input(
        record(), MODIFY + [ENTER] + [BACKSPACE] * 6 + typed("TOOLS\\QV") + [ENTER, ESC] + typed("sy")),
    "path_fifty": program_input(record(), MODIFY + [ENTER] + typed("Y" * 60) + [ENTER, ESC] + typed("sy")),
    "file_limit_refused_then_taken": program_input(
        record(), MODIFY + typed("f") + [BACKSPACE] * 6 + typed("50") + [ENTER] + [BACKSPACE] * 2
        + typed("70000") + [ENTER] + [BACKSPACE] * 5 + typed("1,234") + [ENTER, ESC] + typed("sy")),
    "form_length_empty": program_input(
        record(), MODIFY + [END, UP] + [ENTER] + [BACKSPACE] * 3 + [ENTER, ESC] + typed("sy")),
    "colours_kept": program_input(record(), typed("d") + F[1:] + F[1:] + [ENTER] + typed("sy")),
    "colours_thrown_away": program_input(record(), typed("d") + [F[7]] * 20 + [ESC] + typed("qy")),
    "colours_mono": program_input(record(), typed("d") + F[1:] + [ENTER] + typed("sy"), mono=True),
    "restore_asked": program_input(record(), MODIFY + [DOWN, DOWN, ENTER, ESC] + typed("r") + [LEFT, ENTER] + typed("sn") + [ESC, TAB]),
    "restore_at_once": program_input(ODD, typed("r") + typed("m") + [PGDN, ESC] + typed("sy")),
    "odd_values_edited": program_input(ODD, MODIFY + [DOWN] * 3 + [ENTER] + [DOWN] * 9 + [ENTER, DOWN, DOWN, ENTER, ESC] + typed("sy")),
    "no_terminator_path": program_input(record(path=b"P" * 51), MODIFY + [ENTER] + [BACKSPACE, ENTER, ESC] + typed("sy")),
    "retrace_wait_toggled": program_input(record(flicker_free=0), MODIFY + [DOWN] * 4 + [ENTER, ENTER, ESC] + [ESC] + typed("y")),
    "save_declined_then_quit": program_input(record(), typed("s") + [RIGHT, ENTER] + [PGUP, END, ENTER]),
    "wrong_magic": program_input(record(magic=0xBEAE), [ESC]),
    "wrong_version": program_input(record(version=0x0101), [ESC]),
}

SAMPLE_PREFIX = b"\xE9\x5C\x00"
SAMPLE_TAIL = bytes((0xA5 ^ (i * 37)) & 0xFF for i in range(32))
RECORD = {
    "default": SAMPLE_PREFIX + record() + SAMPLE_TAIL,
    "exactly_95": SAMPLE_PREFIX + record(),
    "short_94": SAMPLE_PREFIX + record()[:91],
    "empty": b"",
    "wrong_magic": SAMPLE_PREFIX + record(magic=0x1234) + SAMPLE_TAIL,
    "wrong_version": SAMPLE_PREFIX + record(version=0x0101) + SAMPLE_TAIL,
    "odd_values": SAMPLE_PREFIX + ODD + SAMPLE_TAIL,
    "no_terminator_path": SAMPLE_PREFIX + record(path=b"\xFF" * 51) + SAMPLE_TAIL,
    "path_21": SAMPLE_PREFIX + record(path=b"C:\\" + b"A" * 18 + b"\0" * 30) + SAMPLE_TAIL,
    "largest_numbers": SAMPLE_PREFIX + record(file_limit=65535, form_length=65535, disk_logging=1,
                                              display_format=2, sort_criteria=4) + SAMPLE_TAIL,
    "zero_numbers": SAMPLE_PREFIX + record(file_limit=0, form_length=0, display_type=0,
                                           name_separator=0x20, print_redirection=1) + SAMPLE_TAIL,
}

for target, seeds in (("program", PROGRAM), ("record", RECORD)):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
