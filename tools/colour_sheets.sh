#!/usr/bin/env bash
# Contact sheets of the recolourable items: every item that takes a colour, in three colours of its
# palette (the 1st, 4th and 8th), on a light and a dark body, drawn by the game's composer over the
# outfits of tools/review_sheets.sh; and every item in its own colours beside them for comparison.
# Usage: tools/colour_sheets.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/review/colours}
res=$build/res
tool=$build/wardrobe-tool
export SDL_VIDEODRIVER=dummy
mkdir -p "$out"

base=2001,3001,4001,6001,9001,13004,16001
bare=2001,3001,4001,6001,13004,16001
legs=2001,3001,4001,6001,7001,10001,16001
for type in 5 7 8 9 10 11 12 13 15; do
  case $type in
    9|10|11) outfit=$bare ;;
    12|13) outfit=$legs ;;
    *) outfit=$base ;;
  esac
  for body in 1001 1005; do
    "$tool" lineup "$out/type${type}_body${body}_colours.png" colours=1,4,8 "type:${type}@${body},${outfit}" --res "$res"
    "$tool" lineup "$out/type${type}_body${body}_own.png" "type:${type}@${body},${outfit}" --res "$res"
  done
done
# Brows follow the hair: dark, light and bright hair.
for hair in 3B2A26 F0D08A F49AB8; do
  "$tool" lineup "$out/brows_hair${hair}.png" hair=$hair "type:5@1002,${base}" --res "$res"
done
echo "colour sheets in $out"
