#!/usr/bin/env bash
# The dress screen opened on a saved character, as the room opens it to edit one, in two builds in
# one run (bench_dress_flow of each, rounds alternating between the builds): the first frame the
# player sees after the loading screen of a 20-layer character against a one-layer one (goal: at
# most 2x), of the 20-layer character in colours against a plain item click on that screen (goal:
# at most 1.1x), and the whole opening for information; then the room opened with its characters.
# Medians of the rounds' medians.
#
#   bench/dress_flow_compare.sh BASELINE_BUILD [BUILD] [rounds]   (pin it: taskset -c 6,7 bench/...)
#
# The baseline build needs the bench_dress_flow target: a tree from before it can take this
# program's source (bench/bench_dress_flow.cpp, bench/BenchWorld.h and its lines in
# bench/CMakeLists.txt) as they are.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
baseline="${1:?usage: bench/dress_flow_compare.sh BASELINE_BUILD [BUILD] [rounds]}"
build="${2:-$here/build/release}"
rounds="${3:-9}"
for b in "$baseline" "$build"; do
    [[ -x "$b/bench/bench_dress_flow" ]] || { echo "no bench_dress_flow in $b/bench" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

for ((r = 0; r < rounds; ++r)); do
    # Which build goes first alternates from round to round.
    if ((r % 2)); then order=("after" "before"); else order=("before" "after"); fi
    for side in "${order[@]}"; do
        b=$([[ $side == before ]] && echo "$baseline" || echo "$build")
        echo "$side $("$b/bench/bench_dress_flow" 5)" >>"$work/runs.txt"
    done
done

awk -f "$here/bench/medians.awk" -f <(cat <<'AWK'
END {
    for (k = 1; k <= 2; ++k) {
        s = k == 1 ? "before" : "after"
        a = median(s, "all_ms"); o = median(s, "one_ms"); c = median(s, "coloured_ms"); q = median(s, "click_ms")
        printf "%s: first frame seen, 20 layers %.2f ms, one layer %.2f ms, ratio %.2f; in colours %.2f ms, plain item click %.2f ms, ratio %.2f; whole opening %.1f ms (one layer %.1f ms)\n",
            s, a, o, a / o, c, q, c / q, median(s, "open_all_ms"), median(s, "open_one_ms")
        printf "%s: the room with three characters, first frame seen %.2f ms, whole opening %.1f ms\n", s, median(s, "room_ms"), median(s, "open_room_ms")
    }
    printf "(medians of %d rounds per build, each the median of 5 openings of each character)\n", count["after"]
}
AWK
) "$work/runs.txt"
