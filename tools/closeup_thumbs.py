#!/usr/bin/env python3
"""Writes the close-up catalogue pictures of brows and bodies from their worn pictures.

A brow is tiny on the 720 x 1280 canvas, and a body is a tall figure: the pictures the pipeline frames
from their content are small marks in a big cell. These close-ups show a brow on a face, above the
eyes, and a body from the head to the chest, each made of the worn pictures themselves (the body, an
eye, a mouth, the brow), placed and clipped in a 160 x 160 view. Run it again after redrawing a brow
or a body: python3 tools/closeup_thumbs.py
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "art" / "Atlas" / "Sources" / "Dress"
WORN = ROOT / "img" / "DressImg"
OUTLINE = "#5A3848"

# The face the brows are shown on: the Peach body with closed eyes, so that the brows stand out.
BROW_FACE = ("1002", "4007")
# The face the bodies are shown with: the plain brown eyes and a small smile.
BODY_FACE = ("4006", "6002")


def inner(name, prefix):
    """The drawing of a worn picture without its <svg> element, every id made unique with prefix."""
    text = (WORN / f"{name}.svg").read_text()
    body = text[text.index(">", text.index("<svg")) + 1:text.rindex("</svg>")]
    body = re.sub(r"<!--.*?-->\n?", "", body, flags=re.S)
    body = re.sub(r'id="([^"]+)"', lambda m: f'id="{prefix}{m.group(1)}"', body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: f"url(#{prefix}{m.group(1)})", body)
    return body.strip()


def placed(names, scale, cx, cy):
    """The worn pictures stacked, scaled about canvas point (cx, cy), which lands at the view's centre."""
    layers = "\n".join(inner(n, f"n{n}_") for n in names)
    return f'<g transform="translate(80,80) scale({scale}) translate({-cx},{-cy})">\n{layers}\n</g>'


def tint_mark(name):
    """The worn picture's mark of its recolourable main fill, to carry over (see art/STYLE.md)."""
    m = re.search(r'<svg[^>]*\sdata-tint="([^"]*)"', (WORN / f"{name}.svg").read_text())
    return f' data-tint="{m.group(1)}"' if m else ""


def brow_thumb(brow):
    # Both brows over both eyes, as large as the view allows, in a rounded window of skin.
    window = "M 34,8 L 126,8 C 142,8 152,18 152,34 L 152,126 C 152,142 142,152 126,152 L 34,152 C 18,152 8,142 8,126 L 8,34 C 8,18 18,8 34,8 Z"
    return f'''<svg{tint_mark(brow)} xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">
<defs><clipPath id="win"><path d="{window}"/></clipPath></defs>
<!-- catalogue picture: brows {brow} close up on a face, above the eyes (made by tools/closeup_thumbs.py) -->
<path d="{window}" fill="{OUTLINE}" opacity="0.2" transform="translate(0,5)"/>
<g clip-path="url(#win)">
{placed(BROW_FACE + (brow,), 0.58, 360, 336)}
</g>
<path d="{window}" fill="none" stroke="{OUTLINE}" stroke-width="5" stroke-linejoin="round"/>
</svg>
'''


def body_thumb(body):
    # The head and shoulders with a face, cut off at the chest by the view's edge.
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">
<defs><clipPath id="view"><rect x="0" y="0" width="160" height="160"/></clipPath></defs>
<!-- catalogue picture: body {body} from the head to the chest, with a face (made by tools/closeup_thumbs.py) -->
<g clip-path="url(#view)">
{placed((body,) + BODY_FACE, 0.31, 360, 352)}
</g>
</svg>
'''


def main():
    ids = lambda first: sorted(p.stem for p in WORN.glob(f"{first}[0-9][0-9][0-9].svg") if p.stem[1:] != "000")
    written = 0
    for brow in ids("5"):
        (ROOT / "thumb" / "brow" / f"{brow}.svg").write_text(brow_thumb(brow))
        written += 1
    for body in ids("1"):
        (ROOT / "thumb" / "body" / f"{body}.svg").write_text(body_thumb(body))
        written += 1
    print(f"{written} close-up thumbnails written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
