#!/usr/bin/env bash
# Start-up of the game against a bare SDL2 program, in one run: the game headless from exec to
# the first drawn frame of the start screen, next to bare_sdl_window (SDL video up, a software
# renderer on a screen-sized surface, one frame presented). Both print the wall clock the moment
# their frame is out ("time <µs>", the game through its print-time script command); the time
# from just before exec to that line is the figure. Rounds alternate so a busy machine weighs on
# both alike; a warm-up round of each is not counted. Prints the medians:
#   to the first frame: game X ms, bare SDL Y ms, ratio Z (goal <= 2; 1.3 in a window)
#   whole run, start to exit: game X ms, bare SDL Y ms
#   peak resident memory at the start screen M MB (goal < 150)
# The figures are a report: the exit status is non-zero only when a run fails.
#
# The launch opens the start screen on its third frame and draws it in that frame's render phase,
# so the game runs "wait-frames 3", prints the time and quits; a first run checks that the start
# screen is up by then.
#
# Measured (RelWithDebInfo, 20 rounds, also pinned to two cores): to the first frame game 32 ms,
# bare SDL 13 ms, ratio 2.5; whole run 95 ms against 14.5 (closing the audio device waits for
# SDL to drain two mixing buffers, about 46 ms); peak 43 MB. Where the game's first 32 ms go:
# loading its shared libraries 9.5 (the bare program's 8.5), SDL video and the screen surface 3,
# the scene 2.5, the three launch frames 17 (tables, texts and the preference store; two atlas
# pages made into textures; drawing).
# Later, on a busier machine (16 rounds pinned to two cores, against the build before in the same
# run): game 40.1 ms against 47.2 before, bare SDL 14.5 (ratio 2.76 against 3.25), once SDL_mixer
# loads after the start screen is drawn instead of beside the launch frames. What is left is mostly
# pixels: clearing and decoding the three launch pages (docs/rendering-notes.md, Start-up).
# Then (21 rounds, against main before in the same run): the title's stretch kept instead of a new
# surface every frame, and launch pages holding what the start screen draws (13 MB of pages made
# instead of 25): pinned to two cores game 18.7 ms against 24.1, bare SDL 9.1 (ratio 2.06 against
# 2.65); unpinned 18.9 against 22.3 (2.05 against 2.43). In a window under Xvfb (--window, Mesa's
# OpenGL, 15 rounds pinned): 135 ms against a bare window's 70.7 (ratio 1.91, 1.87 before): there
# the pages go to OpenGL textures and the window's own start is most of the time.
# Then (against main in the same run, a shared machine at load 9; docs/rendering-notes.md,
# Start-up): the launch's frames present without waiting for the display's refresh and its second
# frame draws nothing, pages go to OpenGL band by band and at half size where they are drawn at
# half, the loading art decodes while the tables are read, slow huge pages are given up, and the
# font libraries load with the first text. Headless pinned to two cores 14.8 and 15.1 ms against
# 16.7 and 16.8, bare SDL 8.0 and 8.1 (ratio 1.86 twice, against 2.09 and 2.07); unpinned 14.8
# against 15.5, bare 7.9 (1.87 against 1.95). --window: 86.5 ms against 122.1, bare window 64.4
# (1.34 against 1.90); pinned 87.1 against 123.8, bare 59.7 (1.46 against 2.08), short of 1.3:
# most of what is left is Mesa building its fragment programs for the first textured frame.
#
# With a baseline build folder, that build's game runs in the same rounds and its medians are
# printed beside these (a before-and-after in one run).
#
# With --window (first), both run in a real 540 x 960 window on an Xvfb display of their own, with
# the renderer the game's window asks for (Mesa's OpenGL there): the game from exec to the present
# of the start screen's first frame (print-present-time), against bare_sdl_window --window's first
# present (goal <= 1.3).
#
#   bench/startup_compare.sh [--window] [build-dir] [rounds] [baseline-build-dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
windowed=0
if [[ "${1:-}" == --window ]]; then
    windowed=1
    shift
fi
build="${1:-$here/build/release}"
rounds="${2:-10}"
baseline="${3:-}"
[[ -z "$baseline" || -x "$baseline/wardrobe" ]] || { echo "no game at $baseline/wardrobe" >&2; exit 2; }
game="$build/wardrobe"
bare="$build/bench/bare_sdl_window"
[[ -x "$game" ]] || { echo "no game at $game (build the wardrobe target first)" >&2; exit 2; }
[[ -x "$bare" ]] || { echo "no bare_sdl_window at $bare (build the bare_sdl_window target first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time at /usr/bin/time for the memory figure" >&2; exit 2; }

work="$(mktemp -d)"
xpid=""
cleanup() { [[ -n "$xpid" ]] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
goal=2
if ((windowed)); then
    command -v Xvfb >/dev/null || { echo "needs Xvfb (Debian package xvfb)" >&2; exit 2; }
    # A display number nobody uses.
    for d in $(seq 140 199); do [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] || break; done
    Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.1; done
    export DISPLAY=":$d" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
    mode=(--screen 540x960)
    bare_args=(--window 540 960)
    printf 'wait-frames 3\nprint-present-time\nquit\n' >"$work/start.txt"
    goal=1.3
else
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    mode=(--headless)
    bare_args=()
    printf 'wait-frames 3\nprint-time\nquit\n' >"$work/start.txt"
fi
printf 'wait-frames 3\ndump-tree %s\nquit\n' "$work/tree.json" >"$work/check.txt"
run_game() { "$game" "${mode[@]}" --script "$1" --data-dir "$work/data" 2>"$work/game.log"; }
run_base() { "$baseline/wardrobe" "${mode[@]}" --script "$1" --data-dir "$work/base-data" 2>"$work/game.log"; }
run_bare() { "$bare" "${bare_args[@]}"; }

run_game "$work/check.txt" >/dev/null || { cat "$work/game.log" >&2; echo "the game failed" >&2; exit 1; }
grep -q '"name": "StartPanel"' "$work/tree.json" || { echo "no start screen after 3 frames" >&2; exit 1; }

# command... -> "FIRST_FRAME_MS WHOLE_RUN_MS" of one run
timed() {
    local t0 t1 out
    t0=$EPOCHREALTIME
    out=$("$@") || return 1
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" -v out="$out" 'BEGIN {
        n = split(out, lines, "\n"); f = ""
        for (i = 1; i <= n; ++i) if (lines[i] ~ /^time [0-9]+$/) { split(lines[i], w, " "); f = w[2] }
        if (f == "") exit 1
        printf "%.3f %.3f\n", (f / 1e6 - a) * 1000, (b - a) * 1000
    }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

timed run_bare >/dev/null && timed run_game "$work/start.txt" >/dev/null  # warm-up
: >"$work/game.ms"
: >"$work/bare.ms"
: >"$work/base.ms"
[[ -n "$baseline" ]] && { timed run_base "$work/start.txt" >/dev/null || { echo "the baseline game failed" >&2; exit 1; }; }
for ((i = 0; i < rounds; ++i)); do
    timed run_bare >>"$work/bare.ms" || { echo "bare_sdl_window failed" >&2; exit 1; }
    timed run_game "$work/start.txt" >>"$work/game.ms" || { cat "$work/game.log" >&2; echo "the game failed" >&2; exit 1; }
    if [[ -n "$baseline" ]]; then
        timed run_base "$work/start.txt" >>"$work/base.ms" || { echo "the baseline game failed" >&2; exit 1; }
    fi
done

# Peak resident set of one run to the start screen (GNU time reports kilobytes).
/usr/bin/time -f '%M' -o "$work/rss" "$game" "${mode[@]}" --script "$work/start.txt" --data-dir "$work/data" \
    >/dev/null 2>&1 || { echo "the game failed under time" >&2; exit 1; }

gf=$(cut -d' ' -f1 <"$work/game.ms" | median)
bf=$(cut -d' ' -f1 <"$work/bare.ms" | median)
gw=$(cut -d' ' -f2 <"$work/game.ms" | median)
bw=$(cut -d' ' -f2 <"$work/bare.ms" | median)
awk -v gf="$gf" -v bf="$bf" -v gw="$gw" -v bw="$bw" -v kb="$(cat "$work/rss")" -v n="$rounds" -v goal="$goal" \
    -v how="$( ((windowed)) && echo "in a window under Xvfb, to the first present" || echo "to the first frame")" 'BEGIN {
    printf "%s: game %.1f ms, bare SDL %.1f ms, ratio %.2f (goal <= %s), medians of %d rounds\n", how, gf, bf, gf / bf, goal, n
    printf "whole run, start to exit: game %.1f ms, bare SDL %.1f ms\n", gw, bw
    printf "peak resident memory at the start screen %.1f MB (goal < 150)\n", kb / 1024
}'
if [[ -n "$baseline" ]]; then
    xf=$(cut -d' ' -f1 <"$work/base.ms" | median)
    xw=$(cut -d' ' -f2 <"$work/base.ms" | median)
    awk -v xf="$xf" -v xw="$xw" -v bf="$bf" 'BEGIN {
        printf "baseline build: to the first frame %.1f ms (ratio %.2f), whole run %.1f ms\n", xf, xf / bf, xw }'
fi
