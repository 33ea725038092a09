#!/usr/bin/env bash
# What an idle screen costs in a real window: under Xvfb, with SDL's OpenGL renderer (Mesa's
# llvmpipe) and with its software renderer, the game sits on its start screen untouched and the
# CPU time it uses is read from /proc: from 3 to 8 s, while the title floats (it comes to rest
# after 8 s without a touch), and over SECONDS from 10 s on, idle. A baseline build of the game,
# if given, runs the same way in the same run. Then bench/window_idle shows that a running tween
# still gets every frame of the display. Prints per renderer:
#   start screen, RENDERER: game animated A %, idle P % of a core [; baseline animated .., idle ..] (goal <= 5 %)
#   tween, RENDERER: drew N frames in S s (F a second, display R Hz), CPU P % of a core
# The figures are a report: the exit status is non-zero only when a run fails.
#
#   bench/idle_compare.sh [build-dir] [baseline-build-dir] [seconds]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
baseline="${2:-}"
seconds="${3:-10}"
command -v Xvfb >/dev/null || { echo "needs Xvfb (Debian package xvfb)" >&2; exit 2; }
[[ -x "$build/wardrobe" ]] || { echo "no game at $build/wardrobe" >&2; exit 2; }
[[ -x "$build/bench/window_idle" ]] || { echo "no window_idle at $build/bench/window_idle" >&2; exit 2; }

work="$(mktemp -d)"
xpid=""
cleanup() { [[ -n "$xpid" ]] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# A display number nobody uses.
for d in $(seq 140 199); do [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] || break; done
Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.1; done
export DISPLAY=":$d" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

ticks=$(getconf CLK_TCK)
# CPU of the game, utime + stime from /proc/PID/stat: "ANIMATED IDLE" in % of a core.
cpu_of() {  # game-binary renderer
    local bin=$1 renderer=$2 pid t3 t8 t10 tn
    rm -rf "$work/data"
    SDL_RENDER_DRIVER=$renderer "$bin" --screen 540x960 --data-dir "$work/data" >"$work/game.log" 2>&1 &
    pid=$!
    stat_of() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    sleep 3
    kill -0 "$pid" 2>/dev/null || { cat "$work/game.log" >&2; echo "the game ended early" >&2; return 1; }
    t3=$(stat_of); sleep 5; t8=$(stat_of); sleep 2; t10=$(stat_of); sleep "$seconds"; tn=$(stat_of)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v a="$t3" -v b="$t8" -v c="$t10" -v d="$tn" -v t="$ticks" -v s="$seconds" \
        'BEGIN { printf "animated %.1f %%, idle %.1f %%", 100 * (b - a) / t / 5, 100 * (d - c) / t / s }'
}

for renderer in opengl software; do
    line="start screen, $renderer: game $(cpu_of "$build/wardrobe" "$renderer") of a core"
    if [[ -n "$baseline" ]]; then
        line+="; baseline $(cpu_of "$baseline/wardrobe" "$renderer")"
    fi
    echo "$line (goal for idle <= 5 %)"
    echo "tween, $renderer: $(SDL_RENDER_DRIVER=$renderer "$build/bench/window_idle" tween 5 | sed 's/^tween: //')"
    echo "still, $renderer: $(SDL_RENDER_DRIVER=$renderer "$build/bench/window_idle" still 5 | sed 's/^still: //')"
done
