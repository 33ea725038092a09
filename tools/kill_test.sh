#!/usr/bin/env bash
# Kills the headless game with SIGKILL at random moments while it saves characters, saves the
# room, writes preferences and writes pictures, then checks what it left:
#   torn   a save, the preference store or a picture that does not read back whole
#   lost   a character, room or picture that was there before a kill and is gone or changed
#   stale  a staging file still there after the next start (a killed write leaves one; the
#          next start must remove it)
# Usage: tools/kill_test.sh [KILLS] [BUILD_DIR]   (defaults: 300, build/release)
# Runs three games at a time, each on a data folder of its own. Prints the figures and exits 1
# when any is not 0.
set -u
kills=${1:-300}
build=${2:-build/release}
game="$build/wardrobe"
tool="$build/wardrobe-tool"
[ -x "$game" ] && [ -x "$tool" ] || { echo "kill_test: build $game and $tool first" >&2; exit 2; }
work=$(mktemp -d /tmp/wardrobe-kill-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
workers=3

# One long script: characters, room objects, saves on focus loss, the music switch, pictures.
script="$work/script.txt"
{
  echo "wait-frames 3"
  echo "tap StartPanel/BG/Start"
  echo "wait-panel DressPanel"
  for i in $(seq 1 40); do
    echo "tap UI/Save"; echo "wait-frames 12"; echo "tap UI/SaveTip/bg/Yes"; echo "wait-panel RoomPanel"
    echo "tap Tab3"; echo "tap RoomGridItem_3000$((i % 4 + 1))"; echo "focus lost"; echo "focus gained"
    echo "tap UI/Music"; echo "tap UI/Music"
    echo "tap UI/Screen"; echo "wait-frames 40"; echo "tap ScreenPanel/UI/Screen"; echo "wait-frames 60"
    echo "tap ScreenPanel/UI/Close"; echo "wait-frames 20"
    echo "tap Tab4"; echo "tap RoomGridItem_40004"; echo "focus lost"; echo "focus gained"
    echo "tap Tab1"; echo "tap AddBG/Add"; echo "wait-panel DressPanel"; echo "wait-frames 5"
  done
  echo "quit"
} > "$script"

valid_png() {  # signature at the start, IEND chunk at the end
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] &&
    [ "$(tail -c 8 "$1" | head -c 4)" = "IEND" ]
}

worker() {
  local w=$1 rounds=$2 torn=0 lost=0 stale=0 killed=0 parts=0
  local data="$work/data$w" pics="$work/pics$w" seen="$work/seen$w"
  mkdir -p "$data" "$pics"
  : > "$seen"
  for r in $(seq 1 "$rounds"); do
    # Staging files of the last kill must be gone once a game has started; a short run checks.
    if [ "$r" -gt 1 ]; then
      "$game" --headless --script <(echo "wait-frames 1"; echo "quit") --data-dir "$data" --pictures-dir "$pics" --no-java \
        >/dev/null 2>&1
      stale=$((stale + $(find "$data" "$pics" -name '*.part' | wc -l)))
    fi
    "$game" --headless --script "$script" --data-dir "$data" --pictures-dir "$pics" --no-java >/dev/null 2>&1 &
    local pid=$!
    sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", 0.4 + rand() * 2.6 }')"
    if kill -KILL "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
    wait "$pid" 2>/dev/null
    parts=$((parts + $(find "$data" "$pics" -name '*.part' | wc -l)))

    # Torn: every save and picture reads back whole.
    for f in "$data"/BodyDir/BodySave_*.data "$data"/RoomSave_0.data; do
      [ -e "$f" ] || continue
      "$tool" save dump "$f" >/dev/null 2>&1 || { torn=$((torn + 1)); echo "torn: $f" >&2; }
    done
    if [ -e "$data/prefs.sqlite" ]; then
      "$tool" prefs dump "$data" >/dev/null 2>&1 || { torn=$((torn + 1)); echo "torn: prefs (round $r)" >&2; }
    fi
    for f in "$pics"/*.png; do
      [ -e "$f" ] || continue
      valid_png "$f" || { torn=$((torn + 1)); echo "torn: $f" >&2; }
    done
    # Lost: what was there before keeps its bytes (characters and pictures are never rewritten
    # by the script; the room must still be there once it was).
    while read -r sum file; do
      [ -e "$file" ] && [ "$(sha1sum < "$file" | cut -d' ' -f1)" = "$sum" ] || { lost=$((lost + 1)); echo "lost: $file" >&2; }
    done < "$seen"
    if grep -q RoomSave "$work/room$w" 2>/dev/null && [ ! -e "$data/RoomSave_0.data" ]; then
      lost=$((lost + 1)); echo "lost: the room (round $r)" >&2
    fi
    [ -e "$data/RoomSave_0.data" ] && echo RoomSave > "$work/room$w"
    : > "$seen"
    for f in "$data"/BodyDir/BodySave_*.data "$pics"/*.png; do
      [ -e "$f" ] && echo "$(sha1sum < "$f" | cut -d' ' -f1) $f" >> "$seen"
    done
  done
  "$game" --headless --script <(echo "wait-frames 1"; echo "quit") --data-dir "$data" --pictures-dir "$pics" --no-java >/dev/null 2>&1
  stale=$((stale + $(find "$data" "$pics" -name '*.part' | wc -l)))
  local characters pictures
  characters=$(find "$data/BodyDir" -name 'BodySave_*.data' 2>/dev/null | wc -l)
  pictures=$(find "$pics" -name '*.png' | wc -l)
  echo "$killed $torn $lost $stale $parts $characters $pictures" > "$work/result$w"
}

per=$(( (kills + workers - 1) / workers ))
for w in $(seq 1 $workers); do worker "$w" "$per" & done
wait
read -r K T L S P C G < <(cat "$work"/result* | awk '{ for (i = 1; i <= NF; i++) s[i] += $i } END { print s[1], s[2], s[3], s[4], s[5], s[6], s[7] }')
echo "kills: $K  torn: $T  lost: $L  stale: $S"
echo "staging files left by the kills (removed at the next start): $P; characters kept: $C; pictures kept: $G"
[ "$T" -eq 0 ] && [ "$L" -eq 0 ] && [ "$S" -eq 0 ]
