#!/usr/bin/env bash
# Clean build time of a source tree on two cores (pinned with taskset, ninja -j2), as CI's machine
# has: configures a fresh build folder, builds and prints the wall time and the CPU seconds of
# every compile, link and art step under it. Give a second tree (say an export of main) to time it
# the same way right after, as the before of a before-and-after; extra arguments go to cmake's
# configure step.
#   bench/build_time.sh [--game] [source-dir] [baseline-source-dir] [-DOPTION=VALUE...]
# --game builds what scripts/play.sh builds (the wardrobe target, no tests or benchmarks; goal
# <= 90 s); without it everything is built (game, tool, tests, benchmarks, art; goal <= 180 s).
# BUILD_CORES picks the two cores (default 0,1), so two timings can run side by side.
# The art is taken from the per-user art cache when the same art was built before (what a clean
# build on a developer's or CI's machine does); ART_CACHE=cold gives each build an empty cache of
# its own instead, as on a machine that never built the game.
# -> "clean build on 2 cores (what): X s, Y CPU s [, baseline X s, Y CPU s] (goal <= G s)"
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
game=0
if [[ "${1:-}" == --game ]]; then
    game=1
    shift
fi
src="${1:-$here}"
base="${2:-}"
shift $(( $# > 2 ? 2 : $# ))
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time at /usr/bin/time for the CPU seconds" >&2; exit 2; }
if ((game)); then
    what="the game alone"
    goal=90
    options=(-DWARDROBE_TESTS=OFF -DWARDROBE_BENCH=OFF)
    target=(--target wardrobe)
else
    what="with tests and benchmarks"
    goal=180
    options=(-DWARDROBE_TESTS=ON -DWARDROBE_BENCH=ON)
    target=()
fi

art=warm
[[ "${ART_CACHE:-}" == cold ]] && art=cold

time_build() {  # source-dir [cmake options] -> "WALL_S CPU_S"
    local source=$1 dir out t0 t1 cpu
    shift
    dir="$(mktemp -d)"
    local cache=()
    [[ $art == cold ]] && cache=(-DWARDROBE_ART_CACHE="$dir/artcache")
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARDROBE_WERROR=ON "${options[@]}" \
        "${cache[@]}" "$@" --no-warn-unused-cli >/dev/null
    t0=$EPOCHREALTIME
    out="$(/usr/bin/time -f '%U %S' -o "$dir/cpu" taskset -c "${BUILD_CORES:-0,1}" cmake --build "$dir" -j2 \
        "${target[@]}" 2>&1)" || { echo "$out" | tail -30 >&2; rm -rf "$dir"; return 1; }
    t1=$EPOCHREALTIME
    cpu=$(awk '{ printf "%.0f", $1 + $2 }' "$dir/cpu")
    rm -rf "$dir"
    awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN { printf "%.0f s, %d CPU s", b - a, c }'
}

line="clean build on 2 cores ($what, art cache $art): $(time_build "$src" "$@")"
[[ -n "$base" ]] && line+=", baseline $(time_build "$base" "$@")"
echo "$line (goal <= $goal s)"
