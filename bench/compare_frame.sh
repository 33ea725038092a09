#!/usr/bin/env bash
# Runs the frame benchmark and compares the engine's frame with the bare SDL loop's, and 100 labels
# under a scale tween with the same labels still, each pair measured in the same run (repetitions
# interleaved so a busy machine weighs on both alike). Prints
#   engine frame X ms, bare SDL frame Y ms, ratio Z (goal <= 1.5)
#   labels under a scale tween X ms, still labels Y ms, ratio Z (goal <= 1.3)
# from the medians. The ratio is a report: the exit status is non-zero only when the run fails.
#
#   bench/compare_frame.sh [path/to/bench_frame] [extra benchmark flags...]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/bench/bench_frame}"
[[ $# -gt 0 ]] && shift
[[ -x "$bin" ]] || { echo "no bench_frame at $bin (build the bench_frame target first)" >&2; exit 2; }

out="$(mktemp)" err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=2 \
    --benchmark_format=csv "$@" >"$out" 2>"$err" || { cat "$err" "$out" >&2; echo "bench_frame failed" >&2; exit 1; }

# CSV rows: "name",iterations,real_time,cpu_time,time_unit,...; error rows carry error_occurred.
awk -F, '
    function ms(t, unit) { return unit == "ns" ? t / 1e6 : unit == "us" ? t / 1e3 : unit == "s" ? t * 1e3 : t }
    { gsub(/"/, "", $1) }
    $1 ~ /^BM_EngineFrame.*_median$/ { engine = ms($3, $5) }
    $1 ~ /^BM_BareSdlFrame.*_median$/ { bare = ms($3, $5) }
    $1 ~ /^BM_LabelsTween.*_median$/ { tween = ms($3, $5) }
    $1 ~ /^BM_LabelsStill.*_median$/ { still = ms($3, $5) }
    END {
        if (engine == "" || bare == "" || bare <= 0) { print "no medians for the frame benchmarks in the output" > "/dev/stderr"; exit 1 }
        printf "engine frame %.2f ms, bare SDL frame %.2f ms, ratio %.2f (goal <= 1.5)\n", engine, bare, engine / bare
        if (tween == "" || still == "" || still <= 0) { print "no medians for the label benchmarks in the output" > "/dev/stderr"; exit 1 }
        printf "labels under a scale tween %.3f ms, still labels %.3f ms, ratio %.2f (goal <= 1.3)\n", tween, still, tween / still
    }' "$out" || { cat "$err" "$out" >&2; exit 1; }
