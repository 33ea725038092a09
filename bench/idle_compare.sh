#!/usr/bin/env bash
# What an idle screen costs in a real window: under Xvfb, with SDL's OpenGL renderer (Mesa's
# llvmpipe) and with its software renderer, the game sits on its start screen and the CPU time it
# uses over SECONDS (after a settling start) is read from /proc. A baseline build of the game, if
# given, runs the same way in the same run. Then bench/window_idle shows that a running tween
# still gets every frame of the display. Prints per renderer:
#   idle start screen, RENDERER: game P % of a core [, baseline B %] (goal <= 5 %)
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
# CPU of a process over $seconds, after 3 s to settle: utime + stime from /proc/PID/stat.
cpu_of() {  # game-binary renderer
    local bin=$1 renderer=$2 pid a b
    SDL_RENDER_DRIVER=$renderer "$bin" --screen 540x960 --data-dir "$work/data-$renderer" >"$work/game.log" 2>&1 &
    pid=$!
    sleep 3
    kill -0 "$pid" 2>/dev/null || { cat "$work/game.log" >&2; echo "the game ended early" >&2; return 1; }
    a=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$seconds"
    b=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'
}

for renderer in opengl software; do
    line="idle start screen, $renderer: game $(cpu_of "$build/wardrobe" "$renderer") % of a core"
    if [[ -n "$baseline" ]]; then
        line+=", baseline $(cpu_of "$baseline/wardrobe" "$renderer") %"
    fi
    echo "$line (goal <= 5 %)"
    echo "tween, $renderer: $(SDL_RENDER_DRIVER=$renderer "$build/bench/window_idle" tween 5 | sed 's/^tween: //')"
    echo "still, $renderer: $(SDL_RENDER_DRIVER=$renderer "$build/bench/window_idle" still 5 | sed 's/^still: //')"
done
