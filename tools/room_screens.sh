#!/usr/bin/env bash
# Screenshots of the room for review, at a phone, a tall phone and a tablet size:
#   room   the room screen: every kind of object, each category page, the editing bar folded, the
#          delete zone while dragging and the delete-all question;
#   rooms  several rooms: the room picker (with a renamed room and the question before a room is
#          cleared), the handles of a selected object (as selected, then sized, turned, mirrored and
#          pinched) and a second room.
# Usage: tools/room_screens.sh BUILD_DIR OUT_DIR [room|rooms|all]   (all by default)
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}; which=${3:-all}
case "$which" in room | rooms | all) ;; *) echo "which set: room, rooms or all" >&2; exit 2 ;; esac
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mia='{"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia","roleData":[17001,3002,1002,12001,13001,9002,4001,5001,6002,7001,18001,16001,2003,15002],"SaveNameID":1}'
leo='{"class":"LocalRoleData","BodyColor":2,"HairColor":"5A3848","NickName":"Léo 小明","roleData":[3004,1002,13002,4003,5002,6001,11003,18002,14001,16004,2005,15001],"SaveNameID":2}'
sets=(room rooms)
[[ $which == all ]] || sets=("$which")
for set in "${sets[@]}"; do
for size in 1080x1920 1080x2340 1536x2048; do
  w=${size%x*}; h=${size#*x}
  data=$(mktemp -d); mkdir -p "$data/BodyDir"
  echo "$mia" | "$build/wardrobe-tool" save write "$data/BodyDir/BodySave_1.data"
  [[ $set == rooms ]] || echo "$leo" | "$build/wardrobe-tool" save write "$data/BodyDir/BodySave_2.data"
  # Canvas units to screen pixels: the canvas fits 1080 x 1920 into the screen (a tablet is matched
  # by its height); the room layer's centre sits 330 units above the screen's centre.
  script=$(python3 - "$w" "$h" "$out" "$size" "$set" <<'PY'
import sys
w, h, out, tag, which = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
s = min(w / 1080, h / 1920)
cx, cy = w / 2, h / 2 - 330 * s
def pt(x, y): return f"{cx + x * s:.0f} {cy - y * s:.0f}"
# Long enough for the tap sparkles to fade.
shot = lambda name: f"wait-frames 90\nscreenshot {out}/{tag}-{name}.png\n"
# The start leads to the dress screen; leaving it without saving opens the room.
lines = ["wait-frames 5", "tap StartPanel/BG/Start", "wait-panel DressPanel", "wait-frames 30", "tap UI/Save",
         "wait-frames 15", "tap UI/SaveTip/bg/No", "wait-panel RoomPanel", "wait-frames 5"]
if which == "room":
    lines += ["tap Tab2", shot("page-bg"), "tap RoomGridItem_20002"]
    lines += ["tap Tab1", shot("page-role")]
    lines += ["tap RoomGridBodyItem_1", f"drag RoomRole_1 {pt(-250, -60)}"]
    lines += ["tap RoomGridBodyItem_2", f"drag RoomRole_2 {pt(230, -40)}"]
    lines += ["tap Tab3", shot("page-decorate"), "tap RoomGridItem_30004", f"drag RoomItem_30004 {pt(330, 360)}"]
    lines += ["tap RoomGridItem_30007", f"drag RoomItem_30007 {pt(-330, 380)}"]
    lines += ["tap Tab5", shot("page-word"), "tap RoomGridItem_50004", f"drag RoomItem_50004 {pt(0, 120)}"]
    # The characters in front of the furniture (a press brings an object to the front).
    lines += ["tap RoomRole_1", "tap RoomRole_2", "tap RoomItem_50004"]
    lines += ["tap Tab4", shot("page-chat"), "tap RoomGridItem_40006", f"drag RoomChatItem_40006 {pt(-120, 300)}"]
    lines += ["tap RoomChatItem_40006", "key Backspace", "key Backspace", "key Backspace", "type 今日はパーティー! Party time", "key Return"]
    lines += [shot("room")]
    x, y = pt(0, 120).split()
    # The sticker held at the top of the delete zone (the editing bar lies over the room), then let go
    # back in the room.
    lines += [f"press {x} {y}", f"move {x} {float(y) + 40}", f"move {x} {float(y) + 200}", f"move {cx:.0f} {h - 620 * s:.0f}", shot("deletezone"), f"move {x} {float(y) + 200}", f"release {x} {float(y) + 200}"]
    lines += ["tap Flex", "wait-frames 20", shot("folded"), "tap Flex", "wait-frames 20", "tap UI/DeleteAll", "wait-frames 20", shot("deleteall"), "tap UI/DeleteTip/bg/No", "quit"]
else:
    lines += ["tap RoomGridBodyItem_1", f"drag RoomRole_1 {pt(-220, -40)}"]
    lines += ["tap Tab3", "tap RoomGridItem_30004", f"drag RoomItem_30004 {pt(200, 250)}"]
    lines += ["tap Tab4", "tap RoomGridItem_40006", f"drag RoomChatItem_40006 {pt(150, -250)}"]
    lines += ["tap RoomItem_30004", shot("handles")]
    lines += [f"drag RoomHandles/Box/Scale {pt(330, 120)}", f"drag RoomHandles/Box/Rotate {pt(120, 430)}", "tap RoomHandles/Box/Flip"]
    lines += ["tap RoomChatItem_40006", "tap RoomHandles/Box/Flip", f"drag RoomHandles/Box/Rotate {pt(60, -90)}"]
    # A tap where no object is lets go of the bubble, so its handles are not in the fingers' way.
    x, y = pt(0, 520).split()
    lines += [f"press {x} {y}", f"release {x} {y}", "tap RoomRole_1", "pinch RoomRole_1 1.3 -12", shot("handles-turned")]
    lines += ["tap UI/Rooms", shot("picker")]
    lines += ["tap RoomPicker/bg/List/Room2/Edit", "key Backspace", "key Backspace", "key Backspace", "key Backspace",
              "key Backspace", "key Backspace", "key Backspace", "type Mia’s café ☕", "key Return"]
    lines += ["tap RoomPicker/bg/List/Room0/Clear", shot("picker-clear"), "tap RoomPicker/ClearTip/bg/No", "wait-frames 20"]
    lines += ["tap RoomPicker/bg/List/Room2", "wait-frames 20", "tap Tab2", "tap RoomGridItem_20003", "tap Tab5", "tap RoomGridItem_50004", shot("room2")]
    lines += ["tap UI/Rooms", shot("picker-after"), "tap RoomPicker/bg/Close", "quit"]
print("\n".join(lines))
PY
)
  echo "$script" > "$data/script.txt"
  "$build/wardrobe" --headless --no-java --script "$data/script.txt" --data-dir "$data" --screen "$size" --res "$build/res"
  rm -rf "$data"
done
done
echo "screenshots in $out"
