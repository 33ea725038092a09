#!/usr/bin/env bash
# Contact sheets of every screen and window for review: the start screen, the dress screen (body and
# hair pages), the colour editor, the save and delete-all prompts, the suit book, the unlock,
# advert and congratulation windows, the room (its character list, a furnished room with chat
# bubbles holding long texts, the delete-all prompt, screenshot mode), each at a phone, a tall
# phone and a tablet size, in English, Chinese, Japanese, Korean and Russian (--all-languages: the
# ten shipped languages). One sheet per screen: a row per language, a column per size. Adverts come
# from the desktop demo network (needs Java).
# Usage: tools/review_screens.sh BUILD_DIR OUT_DIR [--all-languages]
# REVIEW_LANGS ("ja:22 zh:40", tag and device language number) and REVIEW_SIZES pick fewer.
set -euo pipefail
build=${1:?build folder}; out=${2:?output folder}
# Device language numbers: English, Simplified Chinese, Japanese, Korean, Russian, then Traditional
# Chinese, French, German, Portuguese, Spanish.
langs="en:10 zh:40 ja:22 ko:23 ru:30"
[[ ${3:-} == --all-languages ]] && langs="$langs tw:41 fr:14 de:15 pt:28 es:34"
langs=${REVIEW_LANGS:-$langs}
sizes=${REVIEW_SIZES:-"1080x1920 1080x2340 1536x2048"}
shots=$out/shots
mkdir -p "$shots"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mia='{"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia","roleData":[17001,3002,1002,12001,13001,9002,4001,5001,6002,7001,18001,16001,2003,15002],"SaveNameID":1}'
leo='{"class":"LocalRoleData","BodyColor":2,"HairColor":"5A3848","NickName":"Léo 小明","roleData":[3004,1002,13002,4003,5002,6001,11003,18002,14001,16004,2005,15001],"SaveNameID":2}'

one_run() {  # SIZE TAG LANG
  local size=$1 tag=$2 lang=$3 w=${1%x*} h=${1#*x} data
  data=$(mktemp -d); mkdir -p "$data/BodyDir"
  printf 'advertSeconds=1\nloadDelayMs=100\n' >"$data/demo_ads.properties"
  echo "$mia" | "$build/wardrobe-tool" save write "$data/BodyDir/BodySave_1.data" >/dev/null
  echo "$leo" | "$build/wardrobe-tool" save write "$data/BodyDir/BodySave_2.data" >/dev/null
  python3 - "$w" "$h" "$shots" "${tag}_${size}" >"$data/script.txt" <<'PY'
import sys
w, h, out, tag = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
# Canvas units to screen pixels: the canvas fits 1080 x 1920 by width (by height on a tablet);
# the room layer's centre sits 330 units above the screen's centre.
s = min(w / 1080, h / 1920)
cx, cy = w / 2, h / 2 - 330 * s
def pt(x, y): return f"{cx + x * s:.0f} {cy - y * s:.0f}"
# A button's press bounce runs before its action; the sparkles of a tap fade within 1.5 s.
shot = lambda name: f"wait-frames 90\nscreenshot {out}/{name}_{tag}.png"
L = ["wait-frames 10", shot("start"),
     "tap BG/Start", "wait-panel DressPanel", "wait-frames 30", shot("dress-body"),
     # The advert windows first, before an interstitial falls due on a tab switch.
     "ads-wait-ready 30", "tap Tab4", "wait-frames 3", "tap Cell4007", "wait-panel ItemAdsWindows", shot("window-unlock"),
     "tap ItemAdsWindow/bg/Yes", "ads-wait-event rewarded 1 30", "wait-frames 5", "screenshot " + f"{out}/window-advert_{tag}.png",
     "tap DemoAdvert/Close", "wait-panel AdsCongratulaPanel", shot("window-congratulation"),
     "tap AdsCongratulaWindow/BG/YesButton", "wait-frames 30",
     "tap Tab2", "wait-frames 3", "tap Cell2003", "wait-frames 3", "tap ColorItem104", shot("dress-hair"),
     "tap ColorPanel/Draw", shot("window-colour"),
     "tap CustomColor/BG/No", "wait-frames 30", "tap UI/Save", shot("window-save"),
     "tap UI/SaveTip/bg/Close", "wait-frames 30", "tap UI/Delete", shot("window-delete"),
     "tap UI/DeleteTip/bg/No", "wait-frames 30", "tap UI/BookButton", "wait-panel BookPanel", shot("book"),
     "tap BookPanel/BG/Close", "wait-frames 40", "tap UI/Save", "wait-frames 30", "tap UI/SaveTip/bg/No",
     "wait-panel RoomPanel", "wait-frames 10", "tap Tab1", shot("room-characters"),
     "tap RoomGridBodyItem_1", f"drag RoomRole_1 {pt(-250, -60)}",
     "tap RoomGridBodyItem_2", f"drag RoomRole_2 {pt(230, -40)}",
     "tap Tab3", "tap RoomGridItem_30004", f"drag RoomItem_30004 {pt(330, 360)}",
     "tap Tab4", "tap RoomGridItem_40003", f"drag RoomChatItem_40003 {pt(-110, 280)}",
     "tap RoomChatItem_40003"] + ["key Backspace"] * 3 + [
     "type Let's have a tea party in the garden!", "key Return",
     "tap RoomGridItem_40001", f"drag RoomChatItem_40001 {pt(130, 60)}",
     "tap RoomChatItem_40001"] + ["key Backspace"] * 3 + [
     "type 今日はみんなでパーティーしよう！楽しみだね", "key Return", "tap Tab1", shot("room"),
     "tap UI/DeleteAll", shot("window-room-delete"),
     "tap UI/DeleteTip/bg/No", "wait-frames 30", "tap UI/Screen", shot("room-screenshot-mode"), "quit"]
print("\n".join(L))
PY
  if ! "$build/wardrobe" --headless --screen "$size" --lang "$lang" --script "$data/script.txt" --data-dir "$data" \
      --res "$build/res" >"$data/log" 2>&1; then
    echo "review_screens: the run at $size in language $lang failed:" >&2
    tail -5 "$data/log" >&2
    rm -rf "$data"
    return 1
  fi
  rm -rf "$data"
}

# Four runs at a time: the machine is shared.
pids=()
for size in $sizes; do
  for pair in $langs; do
    one_run "$size" "${pair%%:*}" "${pair#*:}" &
    pids+=($!)
    if (( ${#pids[@]} >= 4 )); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
done
for p in "${pids[@]}"; do wait "$p"; done

for state in start dress-body dress-hair window-colour window-save window-delete book window-unlock window-advert \
             window-congratulation room-characters room window-room-delete room-screenshot-mode; do
  items=()
  for pair in $langs; do
    for size in $sizes; do items+=("$shots/${state}_${pair%%:*}_${size}.png=${pair%%:*} $size"); done
  done
  "$build/wardrobe-tool" contact "$out/$state.png" 3 360 "${items[@]}" --res "$build/res" >/dev/null
done
echo "contact sheets in $out"
