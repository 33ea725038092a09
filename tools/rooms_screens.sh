#!/usr/bin/env bash
# Screenshots of several rooms for review: the room picker (with a renamed room and the question
# before a room is cleared), the handles of a selected object (as selected, then sized, turned and
# mirrored), a second room, at a phone, a tall phone and a tablet size.
# Usage: tools/rooms_screens.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mia='{"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia","roleData":[17001,3002,1002,12001,13001,9002,4001,5001,6002,7001,18001,16001,2003,15002],"SaveNameID":1}'
for size in 1080x1920 1080x2340 1536x2048; do
  w=${size%x*}; h=${size#*x}
  data=$(mktemp -d); mkdir -p "$data/BodyDir"
  echo "$mia" | "$build/wardrobe-tool" save write "$data/BodyDir/BodySave_1.data"
  script=$(python3 - "$w" "$h" "$out" "$size" <<'PY'
import sys
w, h, out, tag = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
s = min(w / 1080, h / 1920)
cx, cy = w / 2, h / 2 - 330 * s
def pt(x, y): return f"{cx + x * s:.0f} {cy - y * s:.0f}"
shot = lambda name: f"wait-frames 90\nscreenshot {out}/{tag}-{name}.png\n"
lines = ["wait-frames 5", "tap StartPanel/BG/Start", "wait-panel DressPanel", "wait-frames 30", "tap UI/Save",
         "wait-frames 15", "tap UI/SaveTip/bg/No", "wait-panel RoomPanel", "wait-frames 5"]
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
echo "screenshots in $out"
