#!/usr/bin/env python3
"""Looks at screenshots of the game the way the end-to-end tests need:
colours of regions, how much of a region shows the background image, where
the "Menu" window and its rows are, and how wide a white text is.

Images are binary PPM files (ImageMagick writes them with `import ppm:FILE`
or `convert FILE.png FILE.ppm`). Every command prints one line.

  colour IMG X Y                    -> "R G B"
  near IMG X0 Y0 X1 Y1 R G B TOL    -> fraction of pixels within TOL of (R,G,B)
  unlike IMG REF X0 Y0 X1 Y1 TOL    -> fraction of pixels of IMG that differ
                                       from REF by more than TOL (REF may be
                                       larger, e.g. the background image)
  menu IMG                          -> "LEFT BOTTOM ROWS": the Menu window's
                                       left edge, its bottom edge, and how
                                       many rows of buttons it holds
  button IMG ROW                    -> "X Y": a point inside the ROW-th button
                                       (0 = top row)
  white-extent IMG X0 Y0 X1 Y1 [LATER]
                                    -> "LEFT RIGHT" of the first run of columns
                                       with near-white pixels in the box (in
                                       LATER too, when given), i.e. of a white
                                       text ("-1 -1" when none)
  blue-box IMG Y X0 X1              -> leftmost x on row Y whose colour is the
                                       minimap camera box's pure blue
"""

import os
import sys

TITLE_BAR_Y = 17        # inside the title bar, above its text
FIRST_ROW_Y = 80        # centre of the first row's button with the 32 px font
ROW_PITCH = 42          # button height 38 + item spacing 4
# The Menu's corner is pinned 15 px from the window's right edge, at 1351
# (exclusive) in the 1366-pixel window; PLAY_MENU_RIGHT gives the last
# column inside it for a window of another width.
MENU_RIGHT = int(os.environ.get("PLAY_MENU_RIGHT", "1350"))
LETTER_GAP = 12         # widest gap between two letters of a HUD text


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("not an 8-bit binary PPM: " + path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


class Image:
    def __init__(self, path):
        self.width, self.height, self.pixels = read_ppm(path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def box(args):
    x0, y0, x1, y1 = (int(v) for v in args)
    return range(max(y0, 0), y1), range(max(x0, 0), x1)


def is_title_bar(c):
    # Inactive (10, 10, 10) or active (41, 74, 122) in the GUI's dark theme.
    return close(c, (10, 10, 10), 6) or close(c, (41, 74, 122), 6)


def is_window_body(c):
    return max(c) <= 40


def menu(img):
    x = MENU_RIGHT - 5
    if not is_title_bar(img.at(x, TITLE_BAR_Y)):
        return None
    while x > 0 and is_title_bar(img.at(x - 1, TITLE_BAR_Y)):
        x -= 1
    left = x - 1  # the one-pixel border
    probe = left + 4
    y = 60
    while y < img.height - 1 and (is_window_body(img.at(probe, y + 1)) or y + 1 < 60):
        y += 1
    bottom = y
    rows = max(0, (bottom - (FIRST_ROW_Y - 19) + 4) // ROW_PITCH)
    return left, bottom, rows


def main(argv):
    command, path = argv[1], argv[2]
    img = Image(path)
    rest = argv[3:]
    if command == "colour":
        print(*img.at(int(rest[0]), int(rest[1])))
    elif command == "near":
        rows, cols = box(rest[:4])
        target = tuple(int(v) for v in rest[4:7])
        tolerance = int(rest[7])
        hits = total = 0
        for y in rows:
            for x in cols:
                total += 1
                hits += close(img.at(x, y), target, tolerance)
        print("%.4f" % (hits / max(total, 1)))
    elif command == "unlike":
        ref = Image(rest[0])
        rows, cols = box(rest[1:5])
        tolerance = int(rest[5])
        differ = total = 0
        for y in rows:
            for x in cols:
                total += 1
                differ += not close(img.at(x, y), ref.at(x, y), tolerance)
        print("%.4f" % (differ / max(total, 1)))
    elif command == "menu":
        found = menu(img)
        print(*(found if found else (-1, -1, 0)))
    elif command == "button":
        found = menu(img)
        if not found:
            print(-1, -1)
            return
        row = int(rest[0])
        print(found[0] + 262, FIRST_ROW_Y + ROW_PITCH * row)
    elif command == "white-extent":
        # The first run of columns holding white, allowing the gaps between
        # letters: a bubble's white highlight further right is not the text.
        # With a later shot, only what is white in both counts: bubbles
        # drift, the text stays.
        rows, cols = box(rest[:4])
        later = Image(rest[4]) if len(rest) > 4 else img
        left = right = -1
        for x in cols:
            if any(min(img.at(x, y)) >= 235 and min(later.at(x, y)) >= 235 for y in rows):
                if left < 0:
                    left = x
                elif x - right > LETTER_GAP:
                    break
                right = x
        print(left, right)
    elif command == "blue-box":
        y, x0, x1 = int(rest[0]), int(rest[1]), int(rest[2])
        for x in range(x0, x1):
            if close(img.at(x, y), (0, 0, 255), 40):
                print(x)
                return
        print(-1)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
