#!/usr/bin/env bash
# Times the art pipeline: a full rebuild (empty cache) and a rebuild with nothing changed, on
# the repository's art/ folder and on 300 generated SVGs shaped like the game's art (character
# layers on a shared canvas, UI icons, room pieces). Goals: full < 60 s, no change < 2 s at -j2.
#
# Measured (RelWithDebInfo, -j2, pinned to two cores with taskset -c 0,1):
#   art/ (563 sprites)        full 12.8 s  no change 0.05 s
#   synthetic (300 sprites)   full 6.6 s   no change 0.02 s
# Most of a full build is encoding: zstd for the pages, PNG for the one-file-per-sprite copies;
# SVG rendering is a few percent.
#
#   bench/artpipe_bench.sh [path/to/ws-artpipe] [jobs]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-$here/build/release/tools/ws-artpipe}"
jobs="${2:-2}"
[[ -x "$tool" ]] || { echo "no ws-artpipe at $tool (build the ws-artpipe target first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
timed() {  # label src
    local label="$1" src="$2" t0 t1 t2
    rm -rf "$work/out" "$work/cache"
    t0=$(now)
    "$tool" --src "$src" --out "$work/out" --cache "$work/cache" -j "$jobs" 2>"$work/log1" || { cat "$work/log1"; exit 1; }
    t1=$(now)
    "$tool" --src "$src" --out "$work/out" --cache "$work/cache" -j "$jobs" 2>"$work/log2" || { cat "$work/log2"; exit 1; }
    t2=$(now)
    printf '%-10s full %6.2f s   no change %5.2f s   (%s)\n' "$label" \
        "$(awk "BEGIN{print $t1 - $t0}")" "$(awk "BEGIN{print $t2 - $t1}")" "$(grep -o '[0-9]* sprites' "$work/log1" | head -1)"
    grep -c ' 0 rendered, 0 atlases rebuilt, 0 files encoded' "$work/log2" >/dev/null ||
        { echo "no-change run did work:"; cat "$work/log2"; exit 1; }
}

# A character layer: 720x1280 canvas, a few curved shapes with a gradient and an outline.
layer() {
    local i=$1 hue=$(( (i * 47) % 360 )) y=$(( 120 + (i * 37) % 600 ))
    cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="720" height="1280" viewBox="0 0 720 1280">
  <defs><linearGradient id="g$i" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="hsl($hue,70%,70%)"/><stop offset="1" stop-color="hsl($hue,60%,45%)"/>
  </linearGradient></defs>
  <path d="M$((200 + i % 40)) $y C 260 $((y - 80)) 380 $((y - 80)) $((440 - i % 40)) $y
           L $((470 - i % 30)) $((y + 260)) Q 320 $((y + 330)) $((170 + i % 30)) $((y + 260)) Z"
        fill="url(#g$i)" stroke="#3d2a3a" stroke-width="6" stroke-linejoin="round"/>
  <path d="M250 $((y + 60)) Q 320 $((y + 110)) 390 $((y + 60))" fill="none" stroke="#fff" stroke-opacity="0.5"
        stroke-width="10" stroke-linecap="round"/>
  <circle cx="$((260 + i % 120))" cy="$((y + 150))" r="$((12 + i % 20))" fill="hsl($(( (hue + 180) % 360 )),70%,80%)"/>
</svg>
SVG
}
icon() {
    local i=$1 hue=$(( (i * 71) % 360 ))
    cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128">
  <rect x="8" y="8" width="112" height="112" rx="24" fill="hsl($hue,65%,60%)" stroke="#3d2a3a" stroke-width="5"/>
  <path d="M40 $((50 + i % 20)) L64 30 L88 $((50 + i % 20)) L78 96 L50 96 Z" fill="#fff"/>
</svg>
SVG
}
piece() {
    local i=$1 hue=$(( (i * 29) % 360 ))
    cat <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">
  <rect x="$((40 + i % 60))" y="200" width="600" height="$((300 - i % 50))" rx="30" fill="hsl($hue,40%,65%)"
        stroke="#3d2a3a" stroke-width="8"/>
  <ellipse cx="400" cy="200" rx="$((200 + i % 80))" ry="90" fill="hsl($hue,50%,75%)"/>
</svg>
SVG
}

syn="$work/art"
mkdir -p "$syn/Atlas/Sources/Dress/img/DressImg" "$syn/Atlas/Static/dresscommon" "$syn/Atlas/Sources/Background/img/roomimg"
for i in $(seq 1 200); do layer "$i" > "$syn/Atlas/Sources/Dress/img/DressImg/$((1000 + i)).svg"; done
for i in $(seq 1 60); do icon "$i" > "$syn/Atlas/Static/dresscommon/icon$i.svg"; done
for i in $(seq 1 40); do piece "$i" > "$syn/Atlas/Sources/Background/img/roomimg/$((5000 + i)).svg"; done

echo "ws-artpipe -j $jobs on $(nproc) hardware threads"
if [[ -d "$here/art" ]] && find "$here/art" -name '*.svg' -print -quit | grep -q .; then
    timed "art/" "$here/art"
fi
timed "synthetic" "$syn"
