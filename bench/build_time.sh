#!/usr/bin/env bash
# Clean build time of a source tree on two cores (pinned with taskset, ninja -j2), as CI's machine
# has: configures a fresh build folder, builds everything (game, tool, tests, benchmarks, art) and
# prints the wall time. Give a second tree (say an export of main) to time it the same way right
# after, as the before of a before-and-after; extra arguments go to cmake's configure step.
#   bench/build_time.sh [source-dir] [baseline-source-dir] [-DOPTION=VALUE...]
# BUILD_CORES picks the two cores (default 0,1), so two timings can run side by side.
# -> "clean build on 2 cores: X s [, baseline Y s] (goal <= 120 s)"
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
src="${1:-$here}"
base="${2:-}"
shift $(( $# > 2 ? 2 : $# ))
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 2; }

time_build() {  # source-dir [cmake options] -> seconds
    local source=$1 dir out t0 t1
    shift
    dir="$(mktemp -d)"
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARDROBE_WERROR=ON "$@" >/dev/null
    t0=$EPOCHREALTIME
    out="$(taskset -c "${BUILD_CORES:-0,1}" cmake --build "$dir" -j2 2>&1)" || { echo "$out" | tail -30 >&2; rm -rf "$dir"; return 1; }
    t1=$EPOCHREALTIME
    rm -rf "$dir"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", b - a }'
}

line="clean build on 2 cores: $(time_build "$src" "$@") s"
[[ -n "$base" ]] && line+=", baseline $(time_build "$base" "$@") s"
echo "$line (goal <= 120 s)"
