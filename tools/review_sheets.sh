#!/usr/bin/env bash
# Review sheets of the built art: a contact sheet of every atlas, and characters drawn by the game's
# composer: every skin tone in one outfit, every suit of the book, and every item of each type on two
# bodies.
# Usage: tools/review_sheets.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/review}
res=$build/res
tool=$build/wardrobe-tool
export SDL_VIDEODRIVER=dummy
mkdir -p "$out"

find "$res/Atlas" -name '*.atlas.json' | sort | while read -r index; do
  atlas=${index#"$res/"}
  atlas=${atlas%.atlas.json}
  "$tool" sheet "$atlas" "$out/sheet_$(echo "$atlas" | tr '/' '_').png" --res "$res"
done

# Drawn by the game's own composer: every body in one outfit, every suit of the book as the book
# puts it on a new character.
"$tool" lineup "$out/bodies.png" "bodies:2001,3001,4001,5001,6001,9001,13004,16001" --res "$res"
"$tool" lineup "$out/bodies_dark_hair.png" hair=3B2A26 "bodies:2010,3010,4004,5004,6004,11001,12002,13006,16004" --res "$res"
"$tool" lineup "$out/suits.png" book --res "$res"

# Every item of every type on two bodies (a light and a dark skin), over the same everyday outfit,
# to check that each fits the bodies and sits right with the hair and clothes around it.
# Trousers, skirts and dresses are shown with nothing else below the waist, socks and shoes under a
# skirt, where trousers and boots would hide them.
base=2001,3001,4001,5001,6001,9001,13004,16001
bare=2001,3001,4001,5001,6001,13004,16001
legs=2001,3001,4001,5001,6001,7001,10001,16001
for type in $(seq 2 18); do
  case $type in
    9|10|11) outfit=$bare ;;
    12|13) outfit=$legs ;;
    *) outfit=$base ;;
  esac
  for body in 1001 1004; do
    "$tool" lineup "$out/type${type}_body${body}.png" "type:${type}@${body},${outfit}" --res "$res"
  done
done
echo "review sheets in $out"
