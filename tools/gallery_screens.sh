#!/usr/bin/env bash
# Screenshots of the gallery for review: the grid over a character picture and two room captures,
# a picture full screen, the delete question and the empty gallery, at a phone, a tall phone and a
# tablet size, in English and one more language (LANG_NUMBER, Japanese by default).
# Usage: tools/gallery_screens.sh BUILD_DIR OUT_DIR [LANG_NUMBER]
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}; lang2=${3:-22}
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for size in 1080x1920 1080x2340 1536x2048; do
  for lang in 10 "$lang2"; do
    tag="$size-$lang"
    work=$(mktemp -d)
    # Long enough for the tap sparkles to fade.
    shot() { printf 'wait-frames 90\nscreenshot %s/%s-%s.png\n' "$out" "$tag" "$1"; }
    {
      printf 'wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n'
      printf 'tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\nwait-frames 10\n'
      printf 'tap UI/Gallery\nwait-panel GalleryPanel\n'; shot empty
      printf 'tap BG/Close\nwait-frames 30\n'
      printf 'tap UI/Screen\nwait-seconds 2\ntap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\n'
      printf 'tap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\nwait-seconds 2\ntap ScreenPanel/UI/Close\nwait-seconds 1\n'
      printf 'tap UI/Gallery\nwait-panel GalleryPanel\n'; shot grid
      printf 'tap Picture0\n'; shot viewer
      printf 'tap Viewer/Bar/Delete\n'; shot ask
      printf 'quit\n'
    } >"$work/script.txt"
    "$build/wardrobe" --headless --script "$work/script.txt" --data-dir "$work/data" --no-java \
      --pictures-dir "$work/pictures" --screen "$size" --lang "$lang" >/dev/null
    rm -rf "$work"
  done
done
echo "gallery screens in $out"
