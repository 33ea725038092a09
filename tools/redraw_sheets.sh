#!/usr/bin/env bash
# Before-and-after sheets of redrawn art: the art of an earlier commit is drawn and packed again by
# the pipeline into a scratch resources folder, and the same characters are drawn by the game's
# composer from both, the way tools/review_sheets.sh draws them. Also every eye on a light and a
# dark body, close up, and the catalogue thumbnails of the pages whose thumbnails were redrawn.
# Usage: tools/redraw_sheets.sh [BUILD_DIR] [OUT_DIR] [BEFORE_REV]
# BEFORE_REV defaults to where this branch left main.
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/redraw}
rev=${3:-$(git merge-base HEAD main)}
tool=$build/wardrobe-tool
pipe=$build/tools/ws-artpipe
export SDL_VIDEODRIVER=dummy
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The old art, packed into a copy of the built resources (tables, fonts and prefabs stay the
# current ones). The build's art cache serves what did not change, so only the changed pictures
# are drawn.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git archive "$rev" art resources/Table | tar -x -C "$scratch"
cp -r "$build/res" "$scratch/res"
cache=$(sed -n 's/^WARDROBE_ART_CACHE:PATH=//p' "$build/CMakeCache.txt")
"$pipe" --src "$scratch/art" --out "$scratch/res" --cache "${cache:-$scratch/cache}" --state "$scratch/state.json" \
  -j 4 >/dev/null

# name|lineup arguments. Each row is drawn from the old art and from the new.
hair=hair=9A6A4E
outfit=2001,4001,5001,6001,7001,10001,13001
sheets=(
  "wings|$hair 17002,3001,1001,$outfit 17002,3006,1004,$outfit 17009,3001,1001,$outfit 17012,3001,1004,$outfit 17008,3001,1001,$outfit 17008,3001,1004,$outfit 17014,3015,1004,$outfit"
  "backpacks|$hair 16010,3001,1001,$outfit 16010,3015,1004,2005,4001,5001,6001,8002,9003,13004 16016,3001,1004,$outfit 16016,3010,1001,2010,4002,5002,6002,11003,13002"
  "dress_11012|$hair 11012,3001,1001,2001,4001,5001,6001,13001 11012,3001,1004,2001,4001,5001,6001,12003,13005"
  "hair|hair=3B2A26 3011,1001,$outfit 3011,15001,1004,$outfit 3011,15006,1001,$outfit 3011,15010,1004,$outfit 3006,1001,$outfit 3015,1004,$outfit"
  "hair_light|hair=F2C46A 3011,15003,1001,$outfit 3006,1004,$outfit 3015,1001,$outfit 3015,17001,1004,$outfit"
  "shoes_13011|$hair 13011,3001,1001,2001,4001,5001,6001,7001,10001 13011,3001,1004,2001,4001,5001,6001,7001,9001"
  "face|$hair 14007,3001,1001,2001,4001,5001,6001 14007,3001,1004,2001,4001,5001,6003 3001,1001,2001,4001,5001,6001 3001,1002,2001,4001,5001,6005 3001,1003,2001,4001,5001,6008 3001,1004,2001,4001,5001,6002 3001,1005,2001,4001,5001,6010 3001,1005,2001,4001,5001"
)
for entry in "${sheets[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  crop=()
  [ "$name" = face ] && crop=(--crop 150,100,570,560)
  "$tool" lineup "$out/${name}_before.png" "${args[@]}" "${crop[@]}" --res "$scratch/res"
  "$tool" lineup "$out/${name}_after.png" "${args[@]}" "${crop[@]}" --res "$build/res"
done

# Every eye close up on a light and a dark body, old and new.
for body in 1001 1004; do
  "$tool" lineup "$out/eyes_body${body}_before.png" $hair "type:4@${body},3001,2001,5001,6001" --crop 150,230,570,500 --res "$scratch/res"
  "$tool" lineup "$out/eyes_body${body}_after.png" $hair "type:4@${body},3001,2001,5001,6001" --crop 150,230,570,500 --res "$build/res"
done

# The catalogue thumbnails of the pages with redrawn items or thumbnails.
for page in body brow eye wing bag backhair dress shoes facedress; do
  "$tool" sheet "Atlas/Sources/Dress/thumb/$page" "$out/thumbs_${page}_before.png" --res "$scratch/res"
  "$tool" sheet "Atlas/Sources/Dress/thumb/$page" "$out/thumbs_${page}_after.png" --res "$build/res"
done
echo "redraw sheets in $out (before: $rev)"
