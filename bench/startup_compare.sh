#!/usr/bin/env bash
# Start-up of the game against a bare SDL2 program, in one run: the game headless from exec to
# the first drawn frame of the start screen and out again, next to bare_sdl_window (SDL video up,
# a software renderer on a screen-sized surface, one frame presented, out). Rounds alternate so a
# busy machine weighs on both alike; a warm-up round of each is not counted. Prints
#   game X ms, bare SDL Y ms, ratio Z (goal <= 3); peak resident memory at the start screen M MB (goal < 150)
# from the medians. The figures are a report: the exit status is non-zero only when a run fails.
#
# The launch opens the start screen on its third frame and draws it in that frame's render phase,
# so the game runs "wait-frames 3" then quits; a first run checks that the start screen is up by
# then.
#
# Measured (RelWithDebInfo, 10 rounds): game 262 ms, bare SDL 14 ms, ratio 18; peak 60.5 MB.
# Where the game's time goes (perf): decoding the atlas pages the start screen needs, about 120 ms
# (launch 1963 x 1924 about 95, common about 25); drawing three 1080 x 1920 frames in the software
# renderer with their texture uploads, about 60; loading 86 shared libraries (the bare program
# loads 51), about 40; SDL and engine start, about 15. Rendering the launch art at half scale, as
# the room backgrounds are, took 50 ms off in a trial.
#
#   bench/startup_compare.sh [build-dir] [rounds]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
rounds="${2:-10}"
game="$build/wardrobe"
bare="$build/bench/bare_sdl_window"
[[ -x "$game" ]] || { echo "no game at $game (build the wardrobe target first)" >&2; exit 2; }
[[ -x "$bare" ]] || { echo "no bare_sdl_window at $bare (build the bare_sdl_window target first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time at /usr/bin/time for the memory figure" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

printf 'wait-frames 3\nquit\n' >"$work/start.txt"
printf 'wait-frames 3\ndump-tree %s\nquit\n' "$work/tree.json" >"$work/check.txt"
run_game() { "$game" --headless --script "$1" --data-dir "$work/data" >"$work/game.log" 2>&1; }

run_game "$work/check.txt" || { cat "$work/game.log" >&2; echo "the game failed" >&2; exit 1; }
grep -q '"name": "StartPanel"' "$work/tree.json" || { echo "no start screen after 3 frames" >&2; exit 1; }

ms() {  # command... -> elapsed milliseconds of one run
    local t0 t1
    t0=$EPOCHREALTIME
    "$@" || return 1
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ms "$bare" >/dev/null && ms run_game "$work/start.txt" >/dev/null  # warm-up
: >"$work/game.ms"
: >"$work/bare.ms"
for ((i = 0; i < rounds; ++i)); do
    ms "$bare" >>"$work/bare.ms" || { echo "bare_sdl_window failed" >&2; exit 1; }
    ms run_game "$work/start.txt" >>"$work/game.ms" || { cat "$work/game.log" >&2; echo "the game failed" >&2; exit 1; }
done

# Peak resident set of one run to the start screen (GNU time reports kilobytes).
/usr/bin/time -f '%M' -o "$work/rss" "$game" --headless --script "$work/start.txt" --data-dir "$work/data" \
    >/dev/null 2>&1 || { echo "the game failed under time" >&2; exit 1; }

g=$(median <"$work/game.ms")
b=$(median <"$work/bare.ms")
awk -v g="$g" -v b="$b" -v kb="$(cat "$work/rss")" -v n="$rounds" 'BEGIN {
    printf "game %.1f ms, bare SDL %.1f ms, ratio %.2f (goal <= 3), medians of %d rounds\n", g, b, g / b, n
    printf "peak resident memory at the start screen %.1f MB (goal < 150)\n", kb / 1024
}'
