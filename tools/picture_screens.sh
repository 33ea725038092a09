#!/usr/bin/env bash
# Screenshots of the suit book and screenshot mode for review: the book with a suit open from the
# start, one half-way through its videos and locked ones (on the demo advert network), the room in
# screenshot mode, and the pictures the game wrote (a room capture and the character picture).
# Usage: tools/picture_screens.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
printf 'loadDelayMs=100\nadvertSeconds=1\n' > "$data/demo_ads.properties"
cat > "$data/script.txt" <<SCRIPT
wait-frames 5
tap StartPanel/BG/Start
wait-panel DressPanel
wait-frames 30
tap Tab2
wait-frames 3
tap Cell2003
wait-frames 3
tap Tab4
wait-frames 3
tap Cell4003
wait-frames 30
tap UI/PictureButton
wait-frames 30
tap UI/BookButton
wait-panel BookPanel
ads-wait-ready 30
tap BookItem4/ToBuy
ads-wait-event rewarded 1 30
wait-frames 5
tap DemoAdvert/Close
ads-wait-event rewarded-closed 1 30
wait-seconds 1
screenshot $out/book.png
tap BookItem1/OneDress
wait-frames 40
screenshot $out/suit-on.png
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-panel RoomPanel
tap Tab1
tap RoomGridBodyItem_1
drag RoomRole_1 380 900
tap Tab3
tap RoomGridItem_30004
drag RoomItem_30004 760 480
tap UI/Screen
wait-seconds 2
screenshot $out/screenshot-mode.png
tap ScreenPanel/UI/Screen
wait-seconds 1
screenshot $out/captured-toast.png
quit
SCRIPT
"$build/wardrobe" --headless --script "$data/script.txt" --data-dir "$data" --pictures-dir "$out/pictures"
ls "$out" "$out/pictures"
