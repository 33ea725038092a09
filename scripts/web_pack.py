#!/usr/bin/python3
"""Packs the built resources for the browser page, by when the game needs them.

  web_pack.py --res build/release/res --out build/web [--first-tabs 2]

Every file of the resources folder goes into one package, picked by the first rule it matches
(by folder, so art added later lands where its screen's art is):
  start       what the start screen needs: tables, templates, the static atlases but those named
              for the dress and room screens (fetched before the game starts; the start screen
              draws no text);
  font-base   the UI font, DejaVu Sans cut to every language's texts (the Latin and Cyrillic the
              UI font lacks), and the fonts' list; the whole DejaVu Sans (regular) is font-dejavu,
              fetched when the player first types;
  dress       what the dress screen needs to open and answer its first taps: every cell's
              thumbnail, the dress atlas's index, and the worn pictures of the first tabs'
              categories and of the default look (the global table's Default...ID entries);
  dress-look  the other worn pictures of the starter looks a new character is dressed in (a few
              hundred KB, fetched right after dress: in while the dress screen is being built);
  dress-rest  the rest of the dress art;
  sound       the music and sounds (the game starts them once they are in);
  room        everything else under Atlas/Sources: the room's and the book's art.
The CJK fonts are not packed whole. For each language that has a CJK face (ja, ko, zh-cn, zh-tw)
its face of the Noto Sans CJK collection is subset to the characters of the game's texts in that
language (and of every template and table that is not a language's), in a package font-LANG the
page fetches only for a player in that language; the whole collection (regular) is the package
font-cjk, fetched the first time the player types, so what they type still draws. The page's
fonts.json lists them all; the game skips a face whose file has not arrived.

A package is NAME.HASH.pack (HASH: the first 16 hex digits of its SHA-256), the files one after
another; packages.json lists each package's file, bytes and files (path, offset, size), and a
build id that changes with any package. Files of the resources' development trees (Assets/, UI/,
sprites/) and the Java advert network are left out, as a browser never reads them.
"""
import argparse
import fnmatch
import hashlib
import json
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

LEFT_OUT = ["java/*", "Assets/*", "UI/*", "sprites/*", "Fonts/NotoSansCJK*"]
# Language code of the game's text tables -> the face of the collection that draws it.
CJK = {"ja": ("ja", 0), "ko": ("ko", 1), "zh_cn": ("zh-cn", 2), "zh_tw": ("zh-tw", 3)}
ORDER = ["start", "font-base", "dress", "dress-look", "dress-rest", "sound", "room", "font-dejavu"]


def stage_of(path, first):
    if any(fnmatch.fnmatch(path, p) for p in LEFT_OUT):
        return None
    if path.startswith("Fonts/DejaVuSans"):
        return "font-dejavu"
    if path.startswith("Fonts/"):
        return "font-base"
    if path.startswith("Audio/"):
        return "sound"
    if path.startswith("Atlas/Static/"):
        # The static atlases are named for the screen that uses them (dresscommon, roomcommon).
        name = os.path.basename(path)
        return "dress" if name.startswith("dress") else "room" if name.startswith("room") else "start"
    if not path.startswith("Atlas/Sources/"):
        return "start"
    if path.startswith("Atlas/Sources/Dress/"):
        if "/thumb/" in path or path.endswith(".atlas.json"):
            return "dress"
        if "_parts/" in path:
            digits = "".join(c for c in os.path.basename(path).split(".")[0] if c.isdigit())
            if digits and (int(digits) // 1000 in first["tabs"] or int(digits) in first["ids"]):
                return "dress"
            if digits and int(digits) in first["looks"]:
                return "dress-look"
        return "dress-rest"
    return "room"


def texts(res, language=None):
    """Every character of the game's texts in `language` (every language's when None) and of the
    tables and templates that are no language's, with printable ASCII."""
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder, _, names in os.walk(res):
        for name in names:
            if not name.endswith(".json"):
                continue
            if language and name.startswith("language_") and name != f"language_{language}.json":
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                chars.update(f.read())
    return "".join(sorted(c for c in chars if c >= " "))


def subset(font, index, chars, out):
    with open(out + ".txt", "w", encoding="utf-8") as f:
        f.write(chars)
    number = [f"--font-number={index}"] if font.endswith(".ttc") else []
    subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", font, *number,
                    f"--text-file={out}.txt", f"--output-file={out}", "--layout-features=*", "--no-hinting",
                    "--desubroutinize"], check=True)
    os.remove(out + ".txt")


def write_package(out, name, files):
    """files: [(path in /res, source path)] -> the package's entry for packages.json."""
    body, index = bytearray(), []
    for path, source in sorted(files):
        with open(source, "rb") as f:
            data = f.read()
        index.append([path, len(body), len(data)])
        body += data
    digest = hashlib.sha256(body).hexdigest()[:16]
    file = f"{name}.{digest}.pack"
    with open(os.path.join(out, "packages", file), "wb") as f:
        f.write(body)
    return {"name": name, "file": "packages/" + file, "bytes": len(body), "hash": digest, "files": index}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--res", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--first-tabs", type=int, default=2, help="categories whose worn pictures come first")
    args = parser.parse_args()
    res = os.path.realpath(args.res)
    fonts = os.path.join(res, "Fonts")
    if not os.path.isfile(os.path.join(fonts, "fonts.json")):
        sys.exit(f"web_pack: {res} is not a built resources folder (no Fonts/fonts.json)")
    first = {"tabs": set(range(1, args.first_tabs + 1)), "ids": set(), "looks": set()}
    with open(os.path.join(res, "Table", "global.json"), encoding="utf-8") as f:
        for row in json.load(f):
            if str(row.get("stringID", "")).startswith("Default") and str(row.get("param1", "")).isdigit():
                first["ids"].add(int(row["param1"]))
    # A new character starts in one of the starter looks.
    looks = os.path.join(res, "Table", "starter_look.json")
    if os.path.isfile(looks):
        with open(looks, encoding="utf-8") as f:
            for look in json.load(f):
                first["looks"].update(int(i) for i in look.get("group", {}).get("suitId", []))

    shutil.rmtree(os.path.join(args.out, "packages"), ignore_errors=True)
    os.makedirs(os.path.join(args.out, "packages"))
    groups = {name: [] for name in ORDER}
    for folder, _, names in os.walk(res):
        for name in names:
            source = os.path.join(folder, name)
            path = os.path.relpath(source, res).replace(os.sep, "/")
            if path == "Fonts/fonts.json":
                continue
            stage = stage_of(path, first)
            if stage:
                groups[stage].append(("/res/" + path, source))

    # The fonts: a subset face per CJK language, the whole collection for typing.
    work = os.path.join(args.out, "font-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    collection = {w: os.path.join(fonts, f"NotoSansCJK-{w}.ttc") for w in ("Regular", "Bold")}
    jobs = []
    for table, (language, index) in CJK.items():
        chars = texts(res, table)
        for weight, font in collection.items():
            jobs.append((font, index, chars, os.path.join(work, f"NotoSansCJK-{language}-game-{weight}.otf")))
    # DejaVu Sans (the Latin and Cyrillic the UI font lacks): cut to every language's texts.
    for weight in ("", "-Bold"):
        jobs.append((os.path.join(fonts, f"DejaVuSans{weight}.ttf"), 0, texts(res),
                     os.path.join(work, f"DejaVuSans-game{weight}.ttf")))
    with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "4"))) as pool:
        list(pool.map(lambda job: subset(*job), jobs))
    with open(os.path.join(fonts, "fonts.json"), encoding="utf-8") as f:
        listed = json.load(f)["faces"]
    faces = []
    for face in listed:
        if face["file"] == "DejaVuSans.ttf":
            # The cut-down face first; the whole one (its regular) behind it once typing began.
            faces.append({"file": "DejaVuSans-game.ttf", "bold": "DejaVuSans-game-Bold.ttf"})
            faces.append({"file": "DejaVuSans.ttf"})
            groups["font-base"] += [(f"/res/Fonts/DejaVuSans-game{w}.ttf", os.path.join(work, f"DejaVuSans-game{w}.ttf"))
                                    for w in ("", "-Bold")]
        elif not face["file"].startswith("NotoSansCJK"):
            faces.append(face)
    groups["font-dejavu"] = [item for item in groups["font-dejavu"] if item[0].endswith("/DejaVuSans.ttf")]
    for language, _ in CJK.values():
        name = f"font-{language}"
        files = [(f"/res/Fonts/NotoSansCJK-{language}-game-{w}.otf", os.path.join(work, f"NotoSansCJK-{language}-game-{w}.otf"))
                 for w in ("Regular", "Bold")]
        groups[name] = files
        faces.append({"file": f"NotoSansCJK-{language}-game-Regular.otf", "bold": f"NotoSansCJK-{language}-game-Bold.otf",
                      "only": language})
    groups["font-cjk"] = [("/res/Fonts/NotoSansCJK-Regular.ttc", collection["Regular"])]
    # The whole collection after the subsets: what they lack (typed text) comes from it.
    # Its bold is not fetched: bold text it draws is the regular face thickened.
    for face in listed:
        if face["file"].startswith("NotoSansCJK"):
            faces.append({k: v for k, v in face.items() if k != "bold"})
    fonts_json = os.path.join(work, "fonts.json")
    with open(fonts_json, "w", encoding="utf-8") as f:
        json.dump({"faces": faces}, f, ensure_ascii=False, indent=1)
    groups["font-base"].append(("/res/Fonts/fonts.json", fonts_json))

    packages = [write_package(args.out, name, files) for name, files in groups.items() if files]
    shutil.rmtree(work)
    build = hashlib.sha256("".join(p["hash"] for p in packages).encode()).hexdigest()[:16]
    with open(os.path.join(args.out, "packages.json"), "w", encoding="utf-8") as f:
        json.dump({"build": build, "packages": packages}, f, separators=(",", ":"))
    for p in packages:
        print(f"web_pack: {p['name']:11} {p['bytes']:>11,} bytes in {len(p['files']):4} files  {p['file']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
