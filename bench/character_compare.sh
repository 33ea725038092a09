#!/usr/bin/env bash
# One character from a saved record in a fresh process, in one run: the 20-layer record (19 worn
# items with their hair lights and hand line) against the one-layer record (the body alone), each
# with the pictures from pages of parts (as the game draws them) and from the dress atlas's own
# pages (as before parts). Rounds alternate; medians of: atlas pages and pages of parts in memory,
# resident memory after the first frame and its peak, and the time from reading the record to the
# end of the first frame that shows it. Goals: pages <= 3, memory <= 80 MB, first frame <= 2x the
# one-layer character's. The 20-layer record runs also with WARDROBE_PREPARED_BLOCKS=off (the page
# of parts faulted in on the main thread when it is made, as before), for a before-and-after.
#
#   bench/character_compare.sh [build-dir] [rounds]       (pin it: taskset -c 2,3 bench/...)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
rounds="${2:-9}"
bench="$build/bench/bench_dress"
[[ -x "$bench" ]] || { echo "no bench_dress at $bench (build the bench_dress target)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy WARDROBE_BENCH_DATA="$work"
"$bench" --character save >/dev/null

for ((r = 0; r < rounds + 1; ++r)); do
    for run in "all" "one" "all --atlas" "one --atlas" "unprepared"; do
        if [[ $run == unprepared ]]; then
            line=$(WARDROBE_PREPARED_BLOCKS=off "$bench" --character all)
        else
            # shellcheck disable=SC2086
            line=$("$bench" --character $run)
        fi
        ((r == 0)) || echo "${run// /_} $line" >>"$work/runs.txt"
    done
done

awk -f "$here/bench/medians.awk" -f <(cat <<'AWK'
END {
    for (k = 1; k <= 2; ++k) {
        how = k == 1 ? "" : "_--atlas"
        label = k == 1 ? "pages of parts" : "atlas pages (before)"
        a = "all" how; o = "one" how
        printf "%s: %d layers, pages %d, memory %.1f MB (peak %.1f), first frame %.1f ms; one layer: pages %d, memory %.1f MB, first frame %.1f ms; first-frame ratio %.2f\n",
            label, median(a, "layers"), median(a, "pages"), median(a, "rss_mb"), median(a, "peak_mb"), median(a, "first_frame_ms"),
            median(o, "pages"), median(o, "rss_mb"), median(o, "first_frame_ms"), median(a, "first_frame_ms") / median(o, "first_frame_ms")
    }
    printf "20-layer first frame, parts against atlas pages: %.1f ms against %.1f ms\n", median("all", "first_frame_ms"), median("all_--atlas", "first_frame_ms")
    printf "20-layer first frame, page memory readied off the main thread against made on it: %.1f ms against %.1f ms (ratio to one layer %.2f against %.2f)\n",
        median("all", "first_frame_ms"), median("unprepared", "first_frame_ms"),
        median("all", "first_frame_ms") / median("one", "first_frame_ms"), median("unprepared", "first_frame_ms") / median("one", "first_frame_ms")
}
AWK
) "$work/runs.txt"
