#!/usr/bin/env bash
# Screenshots of the dress screen for review, at a phone, a tall phone and a tablet size: the body
# page, a hair page with its swatches, the colour editor, a clothes page, the unlock window, the
# demo advert, the congratulation window and the delete-all prompt. Adverts come from the desktop
# demo network (needs Java; without it the advert steps stop the run).
# Usage: tools/dress_screens.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for size in 1080x1920 1080x2340 1536x2048; do
  w=${size%x*}; h=${size#*x}
  data=$(mktemp -d)
  printf 'advertSeconds=2\nloadDelayMs=200\n' >"$data/demo_ads.properties"
  # The tab row sits 686 canvas units above the bottom; the canvas fits the screen's width, or its
  # height on screens wider than 9:16.
  row=$(awk -v w="$w" -v h="$h" 'BEGIN { k = w / 1080; if (h / 1920 < k) k = h / 1920; printf "%d", h - 686 * k }')
  from=$(awk -v w="$w" 'BEGIN { printf "%d", w * 0.92 }'); to=$(awk -v w="$w" 'BEGIN { printf "%d", w * 0.2 }')
  cat >"$data/script.txt" <<EOF
wait-frames 10
tap BG/Start
wait-frames 30
screenshot $out/${size}_body.png
tap Tab4
wait-frames 3
tap Cell4003
wait-frames 3
tap Tab6
wait-frames 3
tap Cell6002
wait-frames 3
tap Tab3
wait-frames 3
tap Cell3002
wait-frames 3
tap Tab2
wait-frames 3
tap Cell2003
wait-frames 3
tap ColorItem104
wait-frames 10
screenshot $out/${size}_hair.png
tap ColorPanel/Draw
wait-frames 10
screenshot $out/${size}_editor.png
tap CustomColor/BG/No
wait-frames 10
ads-wait-ready 10
tap Tab4
wait-frames 5
tap Cell4007
wait-frames 30
screenshot $out/${size}_unlock.png
tap ItemAdsWindow/bg/Yes
wait-frames 20
screenshot $out/${size}_advert.png
wait-seconds 2.5
tap DemoAdvert/Close
wait-frames 30
screenshot $out/${size}_congrats.png
tap AdsCongratulaWindow/BG/YesButton
wait-frames 20
press $from $row
move $(( (from + to) / 2 )) $row
move $to $row
wait-frames 20
release $to $row
wait-frames 60
tap Tab9
wait-frames 3
tap Cell9002
wait-frames 3
tap Tab7
wait-frames 3
tap Cell7002
wait-frames 3
tap Tab8
wait-frames 3
tap Cell8001
wait-frames 30
screenshot $out/${size}_clothes.png
tap UI/Delete
wait-frames 20
screenshot $out/${size}_delete.png
quit
EOF
  "$build/wardrobe" --headless --screen "$size" --script "$data/script.txt" --data-dir "$data" >"$data/log" 2>&1 ||
    { cat "$data/log" >&2; exit 1; }
  rm -rf "$data"
done
echo "dress screen pictures in $out"
