#!/usr/bin/env python3
"""Marks the main fill of dress items for recolouring (see art/STYLE.md, "Recolourable items").

    tools/mark_tint.py [--dry-run] ID...

For each item it finds the colour family that covers most of the picture (the cel-shaded pieces:
a rim fill with its lit face drawn over it) and writes it as data-tint on the SVG's root element,
in the worn picture and in a hand-drawn thumbnail if there is one. An item already marked is
left as it is. Look at the contact sheets (tools/colour_sheets.sh) after marking.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
IMG = ROOT / "art/Atlas/Sources/Dress/img/DressImg"
THUMB = ROOT / "art/Atlas/Sources/Dress/thumb"
OUTLINE = {"5A3848"}
PAIR = re.compile(r'<path d="([^"]*)" fill="#([0-9A-Fa-f]{6})"[^>]*/>\s*<g clip-path="url\(#\w+\)">\s*<path d="[^"]*" '
                  r'fill="#([0-9A-Fa-f]{6})"[^>]*transform')
FILL = re.compile(r'<path d="([^"]*)"[^>]*?(?:fill|stroke)="#([0-9A-Fa-f]{6})"([^>]*)>')


def area(d):
    nums = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", d)]
    xs, ys = nums[0::2], nums[1::2]
    if len(xs) < 2 or len(ys) < 2:
        return 0.0
    return (max(xs) - min(xs)) * (max(ys) - min(ys))


def family(svg):
    pairs = {}
    for d, rim, lit in PAIR.findall(svg):
        key = (rim.upper(), lit.upper())
        if rim.upper() in OUTLINE or lit.upper() in OUTLINE:
            continue
        pairs[key] = pairs.get(key, 0.0) + area(d)
    if pairs:
        (rim, lit), _ = max(pairs.items(), key=lambda kv: kv[1])
        colours = [lit, rim]
        # Pieces of the same garment shaded another way keep its colour too.
        for (r, l) in pairs:
            if l == lit and r not in colours:
                colours.append(r)
        return colours
    fills = {}
    for d, colour, rest in FILL.findall(svg):
        c = colour.upper()
        if c in OUTLINE or c == "FFFFFF" or "opacity" in rest:
            continue
        fills[c] = fills.get(c, 0.0) + area(d)
    if not fills:
        return []
    return [max(fills.items(), key=lambda kv: kv[1])[0]]


def mark(path, colours, dry):
    svg = path.read_text()
    if "data-tint=" in svg:
        return "already marked"
    tag = " ".join(colours)
    if not dry:
        path.write_text(svg.replace("<svg ", '<svg data-tint="%s" ' % tag, 1))
    return tag


def main(argv):
    dry = "--dry-run" in argv
    ids = [a for a in argv if a != "--dry-run"]
    if not ids:
        print(__doc__)
        return 2
    for item in ids:
        src = IMG / (item + ".svg")
        if not src.exists():
            print(item, "no picture")
            continue
        colours = family(src.read_text())
        if not colours:
            print(item, "no main fill found: mark it by hand")
            continue
        print(item, mark(src, colours, dry))
        for thumb in THUMB.glob("*/%s.svg" % item):
            print("  thumbnail", thumb.relative_to(ROOT), mark(thumb, colours, dry))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
