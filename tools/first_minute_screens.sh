#!/usr/bin/env bash
# Screenshots of a new player's first minute for review, at a phone, a tall phone and a tablet size,
# in English, Chinese and Japanese: the start screen, the dress screen under its first-run hint and
# after it (the starter look, the lock's label, the tab row's scroll hint), the save prompt, then on
# a second start the start screen with "My room", the room and the question before a character is
# deleted. Runs without adverts (--no-java).
# Usage: tools/first_minute_screens.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for lang in 10:en 40:zh 22:ja; do
  number=${lang%%:*}; name=${lang#*:}
  for size in 1080x1920 1080x2340 1536x2048; do
    data=$(mktemp -d)
    shot="$out/${name}_${size}"
    cat >"$data/first.txt" <<EOF
wait-frames 10
screenshot ${shot}_1start.png
tap BG/Start
wait-panel DressPanel
wait-frames 30
screenshot ${shot}_2hint.png
tap FirstHint/OK
wait-frames 120
screenshot ${shot}_3dress.png
tap UI/Extras/Lock
wait-frames 30
screenshot ${shot}_4locked.png
tap UI/Save
wait-frames 15
screenshot ${shot}_5save.png
tap UI/SaveTip/bg/Yes
wait-panel RoomPanel
wait-frames 20
quit
EOF
    cat >"$data/second.txt" <<EOF
wait-frames 10
screenshot ${shot}_6myroom.png
tap BG/MyRoom
wait-panel RoomPanel
wait-frames 20
screenshot ${shot}_7room.png
tap RoomGridBodyItem_1/Delete
wait-frames 20
screenshot ${shot}_8delete.png
quit
EOF
    for run in first second; do
      "$build/wardrobe" --headless --no-java --lang "$number" --screen "$size" --seed 4 \
        --data-dir "$data" --res "$build/res" --script "$data/$run.txt"
    done
    rm -rf "$data"
  done
done
echo "screenshots in $out"
