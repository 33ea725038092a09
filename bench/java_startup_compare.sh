#!/usr/bin/env bash
# Start-up with the Java advert network against start-up without it, in one run: the game
# headless from exec to the first drawn frame of the start screen, by default (the Java machine
# and the demo network in it) and with --no-java. The Java machine starts on a thread of its own
# once that frame is out, so the two should be the same within noise. Rounds alternate so a busy
# machine weighs on both alike; a warm-up round of each is not counted. Prints the medians with
# their quartiles, and, for the Java runs, when the first rewarded video had loaded (the machine
# up, the network started and its first advert in): proof that Java did start in those runs.
#   to the first frame: with Java X ms (q1-q3), --no-java Y ms (q1-q3), difference D ms
#   with Java, a rewarded video loaded at R ms (q1-q3)
# The figures are a report: the exit status is non-zero only when a run fails.
#
# Both print the wall clock when the frame is out ("time <µs>", the print-time script command;
# the launch draws the start screen in its third frame, as bench/startup_compare.sh explains). The
# Java runs then wait, frame by frame, for the first rewarded video and print the time again; the
# demo network's load delay is set to 0 so that this is the machine's start-up and nothing else.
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
printf 'wait-frames 3\nprint-time\nads-wait-ready 30\nprint-time\nquit\n' >"$work/java.txt"
printf 'wait-frames 3\nprint-time\nquit\n' >"$work/nojava.txt"
printf 'wait-frames 3\ndump-tree %s\nquit\n' "$work/tree.json" >"$work/check.txt"
run_java() { "$game" --headless --script "$1" --data-dir "$work/java-data" 2>"$work/java.log"; }
run_nojava() { "$game" --headless --no-java --script "$1" --data-dir "$work/nojava-data" 2>"$work/nojava.log"; }

run_java "$work/check.txt" >/dev/null || { cat "$work/java.log" >&2; echo "the game failed" >&2; exit 1; }
grep -q '"name": "StartPanel"' "$work/tree.json" || { echo "no start screen after 3 frames" >&2; exit 1; }

# command... -> "FIRST_FRAME_MS LAST_TIME_MS" of one run (the last print-time line; the same as
# the first when there is one)
timed() {
    local t0 out
    t0=$EPOCHREALTIME
    out=$("$@") || return 1
    awk -v a="$t0" -v out="$out" 'BEGIN {
        n = split(out, lines, "\n"); f = ""; l = ""
        for (i = 1; i <= n; ++i) if (lines[i] ~ /^time [0-9]+$/) { split(lines[i], w, " "); if (f == "") f = w[2]; l = w[2] }
        if (f == "") exit 1
        printf "%.3f %.3f\n", (f / 1e6 - a) * 1000, (l / 1e6 - a) * 1000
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
for ((i = 0; i < rounds; ++i)); do
    timed run_java "$work/java.txt" >>"$work/java.ms" || { cat "$work/java.log" >&2; echo "the game with Java failed" >&2; exit 1; }
    timed run_nojava "$work/nojava.txt" >>"$work/nojava.ms" || { cat "$work/nojava.log" >&2; echo "the game with --no-java failed" >&2; exit 1; }
done
grep -q "switched off with --no-java" "$work/nojava.log" || { echo "the --no-java run did not say it ran without Java" >&2; exit 1; }

read -r jf jf1 jf3 < <(spread 1 "$work/java.ms")
read -r nf nf1 nf3 < <(spread 1 "$work/nojava.ms")
read -r jr jr1 jr3 < <(spread 2 "$work/java.ms")
awk -v jf="$jf" -v jf1="$jf1" -v jf3="$jf3" -v nf="$nf" -v nf1="$nf1" -v nf3="$nf3" \
    -v jr="$jr" -v jr1="$jr1" -v jr3="$jr3" -v n="$rounds" 'BEGIN {
    printf "to the first frame: with Java %.1f ms (%.1f-%.1f), --no-java %.1f ms (%.1f-%.1f), difference %+.1f ms; medians (quartiles) of %d rounds\n", jf, jf1, jf3, nf, nf1, nf3, jf - nf, n
    printf "with Java, a rewarded video loaded at %.1f ms (%.1f-%.1f)\n", jr, jr1, jr3
}'
