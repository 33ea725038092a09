#!/usr/bin/env bash
# The dress screen in one run of the game, each figure next to its baseline from the same run:
#   start-up: exec to the first frame of the start screen, and tap on start to the first frame of
#     the dress screen (the button's 0.2 s press bounce and the loading-screen frame included);
#   one tab switch (tap + the frame that shows the page) and one cell click (tap + the two frames
#     in which the item goes on and shows) against the same taps on the bare backdrop, per action;
#   peak resident memory with the dress screen open (goal < 250 MB).
# The figures are a report: the exit status is non-zero only when a run fails.
#
#   bench/dress_screen_bench.sh [build-dir] [repetitions]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
reps="${2:-20}"
game="$build/wardrobe"
[[ -x "$game" ]] || { echo "no game at $game" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

{
    echo "wait-frames 3"; echo "print-time"          # start screen drawn
    echo "tap BG/Start"; echo "print-time"
    echo "wait-panel DressPanel"; echo "print-time"  # dress screen drawn
    echo "wait-frames 30"
    # Taps on the backdrop between the character and the buttons hit nothing that reacts.
    echo "print-time"
    for ((i = 0; i < reps; i++)); do echo "press 540 60"; echo "release 540 60"; echo "wait-frames 1"; done
    echo "print-time"
    for ((i = 0; i < reps; i++)); do
        if ((i % 2)); then echo "tap Tab5"; else echo "tap Tab4"; fi
        echo "wait-frames 1"
    done
    echo "print-time"
    for ((i = 0; i < reps; i++)); do echo "press 540 60"; echo "release 540 60"; echo "wait-frames 2"; done
    echo "print-time"
    for ((i = 0; i < reps; i++)); do
        if ((i % 2)); then echo "tap Cell5003"; else echo "tap Cell5002"; fi
        echo "wait-frames 2"
    done
    echo "print-time"
    echo "quit"
} >"$work/script.txt"

t0=$EPOCHREALTIME
/usr/bin/time -f "%M" -o "$work/rss" "$game" --headless --script "$work/script.txt" --data-dir "$work/data" \
    >"$work/out" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
mapfile -t t < <(awk '$1 == "time" {print $2}' "$work/out")
[[ ${#t[@]} -eq 8 ]] || { echo "expected 8 time lines, got ${#t[@]}" >&2; cat "$work/log" >&2; exit 1; }
start_us=$(awk -v a="$t0" 'BEGIN {printf "%.0f", a * 1e6}')
ms() { awk -v a="$1" -v b="$2" -v n="${3:-1}" 'BEGIN {printf "%.2f", (b - a) / 1000 / n}'; }
echo "start-up to the start screen:            $(ms "$start_us" "${t[0]}") ms"
echo "tap on start to the dress screen:         $(ms "${t[1]}" "${t[2]}") ms"
echo "one tab switch: $(ms "${t[4]}" "${t[5]}" "$reps") ms, the same taps on the backdrop: $(ms "${t[3]}" "${t[4]}" "$reps") ms"
echo "one cell click: $(ms "${t[6]}" "${t[7]}" "$reps") ms, the same taps on the backdrop: $(ms "${t[5]}" "${t[6]}" "$reps") ms"
echo "peak resident memory with the dress screen open: $(( $(cat "$work/rss") / 1024 )) MB (goal < 250)"
