#!/usr/bin/env bash
# Start-up with the Java advert network against start-up without it, in one run: the game
# headless from exec to the first frame of the start screen, by default (the Java machine and the
# demo network in it) and with --no-java. The Java machine starts on a thread of its own once that
# frame has been presented, so the two should be the same within noise. The two kinds alternate,
# each first in every other round, so a busy machine weighs on both alike; a warm-up round of each
# is not counted. Prints medians with their quartiles:
#   first frame of the start screen presented: with Java X ms (q1-q3), --no-java Y ms (q1-q3), difference D ms
#   end of that frame (the SDKs started): with Java X ms (q1-q3), --no-java Y ms (q1-q3), difference D ms
#   with Java, a rewarded video loaded at R ms (q1-q3)
# The first line is the goal. The second is where the advert layer starts, in the end-of-frame
# phase of the same frame, after the picture is out: the SDKs' start and the Java machine's thread
# being spawned. The third (the machine up, the network started, its first advert in) proves that
# Java did start in those runs. The figures are a report: the exit status is non-zero only when a
# run fails.
#
# Measured (RelWithDebInfo, 30 rounds, a busy 15-core machine): first frame with Java 47.1 ms
# (44.8-50.1) against 46.7 (45.0-52.1), +0.4 ms; pinned to two cores (taskset -c 4,5) 48.3
# (44.0-52.3) against 48.9 (46.2-54.5), -0.6 ms, and on another pair +2.5 ms with quartiles 5 ms
# wide: the same within noise. The frame's end comes 0.2 ms after its present in both. A rewarded
# video has loaded 197 ms after exec (220 ms on two cores).
#
# The launch draws the start screen in its third frame (as bench/startup_compare.sh explains);
# after it the script prints the wall clock of that frame's present (print-present-time) and then
# the clock at the frame's end (print-time). The Java runs then wait, frame by frame, for the first
# rewarded video and print the time again; the demo network's load delay is set to 0 so that this
# is the machine's start-up and nothing else.
#
#   bench/java_startup_compare.sh [build-dir] [rounds]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
rounds="${2:-15}"
game="$build/wardrobe"
[[ -x "$game" ]] || { echo "no game at $game (build the wardrobe target first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

mkdir -p "$work/java-data" "$work/nojava-data"
printf 'loadDelayMs=0\n' >"$work/java-data/demo_ads.properties"
printf 'wait-frames 3\nprint-present-time\nprint-time\nads-wait-ready 30\nprint-time\nquit\n' >"$work/java.txt"
printf 'wait-frames 3\nprint-present-time\nprint-time\nquit\n' >"$work/nojava.txt"
printf 'wait-frames 3\ndump-tree %s\nquit\n' "$work/tree.json" >"$work/check.txt"
run_java() { "$game" --headless --script "$1" --data-dir "$work/java-data" 2>"$work/java.log"; }
run_nojava() { "$game" --headless --no-java --script "$1" --data-dir "$work/nojava-data" 2>"$work/nojava.log"; }

run_java "$work/check.txt" >/dev/null || { cat "$work/java.log" >&2; echo "the game failed" >&2; exit 1; }
grep -q '"name": "StartPanel"' "$work/tree.json" || { echo "no start screen after 3 frames" >&2; exit 1; }

# command... -> "PRESENT_MS FRAME_END_MS LAST_MS" of one run: the first, second and last time
# lines, in ms from just before exec (the last is the second where there are two)
timed() {
    local t0 out
    t0=$EPOCHREALTIME
    out=$("$@") || return 1
    awk -v a="$t0" -v out="$out" 'BEGIN {
        n = split(out, lines, "\n"); k = 0
        for (i = 1; i <= n; ++i) if (lines[i] ~ /^time [0-9]+$/) { split(lines[i], w, " "); t[++k] = w[2] }
        if (k < 2) exit 1
        printf "%.3f %.3f %.3f\n", (t[1] / 1e6 - a) * 1000, (t[2] / 1e6 - a) * 1000, (t[k] / 1e6 - a) * 1000
    }'
}
# Column $1 of the file $2 -> "MEDIAN Q1 Q3"
spread() {
    cut -d' ' -f"$1" <"$2" | sort -g | awk '{ v[NR] = $1 }
        function at(p,   x, i) { x = 1 + (NR - 1) * p; i = int(x); return v[i] + (x - i) * (v[i + 1] - v[i]) }
        END { printf "%.1f %.1f %.1f\n", at(0.5), at(0.25), at(0.75) }'
}

timed run_java "$work/java.txt" >/dev/null && timed run_nojava "$work/nojava.txt" >/dev/null  # warm-up
: >"$work/java.ms"
: >"$work/nojava.ms"
java_round() { timed run_java "$work/java.txt" >>"$work/java.ms" || { cat "$work/java.log" >&2; echo "the game with Java failed" >&2; exit 1; }; }
nojava_round() { timed run_nojava "$work/nojava.txt" >>"$work/nojava.ms" || { cat "$work/nojava.log" >&2; echo "the game with --no-java failed" >&2; exit 1; }; }
# The order turns every round: a run straight after a Java run (200 ms of work on every core it
# has) starts on warm, fast-clocked cores, which pinned to two cores was worth 3 to 5 ms to
# whichever kind always came second.
for ((i = 0; i < rounds; ++i)); do
    if ((i % 2 == 0)); then java_round; nojava_round; else nojava_round; java_round; fi
done
grep -q "switched off with --no-java" "$work/nojava.log" || { echo "the --no-java run did not say it ran without Java" >&2; exit 1; }

compare() {  # label column
    read -r j j1 j3 < <(spread "$2" "$work/java.ms")
    read -r x x1 x3 < <(spread "$2" "$work/nojava.ms")
    awk -v l="$1" -v j="$j" -v j1="$j1" -v j3="$j3" -v x="$x" -v x1="$x1" -v x3="$x3" 'BEGIN {
        printf "%s: with Java %.1f ms (%.1f-%.1f), --no-java %.1f ms (%.1f-%.1f), difference %+.1f ms\n", l, j, j1, j3, x, x1, x3, j - x }'
}
echo "medians (quartiles) of $rounds rounds, from exec"
compare "first frame of the start screen presented" 1
compare "end of that frame (the SDKs started)" 2
read -r r r1 r3 < <(spread 3 "$work/java.ms")
echo "with Java, a rewarded video loaded at $r ms ($r1-$r3)"
