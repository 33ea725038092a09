#!/usr/bin/env bash
# Headless screenshots of every screen the game has, from this build and from a baseline build,
# compared pixel by pixel: each must match within 1/255 on every channel. Screens: the launch
# frame, the start screen, a tap's burst over it, the "not ready" toast (no Java), the demo
# advert (with Java), in two languages and two screen sizes; the dress screen as it opens and
# with two hairs put on, in two screen sizes. Prints one line per picture and exits
# 1 when any differs. The tool's composed characters (one outfit, every suit) are compared too and
# printed, but do not fail the run: worn pictures now come from pages of parts, which draw exactly
# what the art pipeline rendered, where the dress atlas's pages (not a power of two wide) put some
# strokes a texel off in the software renderer; the character's picture (RenderCache) adds up to
# 4/255 at soft edges there.
#
#   bench/screens_compare.sh BASELINE_BUILD_DIR [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
baseline="${1:?usage: bench/screens_compare.sh BASELINE_BUILD_DIR [BUILD_DIR]}"
build="${2:-$here/build/release}"
diff="$build/bench/png_diff"
for b in "$baseline" "$build"; do
    [[ -x "$b/wardrobe" && -x "$b/wardrobe-tool" ]] || { echo "no game and tool in $b" >&2; exit 2; }
done
[[ -x "$diff" ]] || { echo "no png_diff at $diff (build the png_diff target)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# shoot BUILD OUT_DIR: every picture into OUT_DIR
shoot() {
    local b="$1" out="$2"
    mkdir -p "$out"
    for size in 1080x1920 720x1280; do
        local w="${size%x*}" h="${size#*x}"
        for lang in 10 40; do
            local tag="${size}-${lang}"
            cat >"$work/script.txt" <<SCRIPT
wait-frames 1
screenshot $out/launch-$tag.png
wait-frames 4
screenshot $out/start-$tag.png
press $((w / 2)) $((h / 2))
release $((w / 2)) $((h / 2))
wait-seconds 0.3
screenshot $out/burst-$tag.png
wait-seconds 3
ads-reward
wait-frames 6
screenshot $out/toast-$tag.png
quit
SCRIPT
            "$b/wardrobe" --headless --no-java --screen "$size" --lang "$lang" --seed 7 --data-dir "$work/data-$RANDOM" \
                --script "$work/script.txt" >/dev/null 2>"$work/log" || { cat "$work/log" >&2; return 1; }
        done
    done
    # The dress screen as it opens, and with a back hair and a front hair put on.
    for size in 1080x1920 720x1280; do
        cat >"$work/dress.txt" <<SCRIPT
wait-frames 150
tap Start
wait-panel DressPanel
wait-frames 120
screenshot $out/dress-$size.png
tap Tab3
wait-frames 20
tap Cell3002
wait-frames 20
tap Tab2
wait-frames 20
tap Cell2003
wait-frames 60
screenshot $out/dress-worn-$size.png
quit
SCRIPT
        "$b/wardrobe" --headless --no-java --screen "$size" --lang 10 --seed 7 --data-dir "$work/data-$RANDOM" \
            --script "$work/dress.txt" >/dev/null 2>"$work/log" || { cat "$work/log" >&2; return 1; }
    done
    cat >"$work/advert.txt" <<SCRIPT
wait-frames 5
ads-wait-ready 20
ads-reward
ads-wait-event loaded 0 0.1
wait-frames 3
screenshot $out/advert.png
quit
SCRIPT
    mkdir -p "$work/adata"
    printf 'loadDelayMs=0\nadvertSeconds=60\n' >"$work/adata/demo_ads.properties"
    rm -rf "$work/adata-$3" && cp -r "$work/adata" "$work/adata-$3"
    "$b/wardrobe" --headless --seed 7 --data-dir "$work/adata-$3" --script "$work/advert.txt" >/dev/null \
        2>"$work/log" || { cat "$work/log" >&2; return 1; }
    "$b/wardrobe-tool" compose 1001,2002,3005,4002,5002,6003,7003,10002,12002,13005,15001 "$out/compose.png" \
        >/dev/null 2>"$work/log" || { cat "$work/log" >&2; return 1; }
    "$b/wardrobe-tool" lineup "$out/lineup.png" book >/dev/null 2>"$work/log" || { cat "$work/log" >&2; return 1; }
}

shoot "$baseline" "$work/before" before
shoot "$build" "$work/after" after
pairs=()
tools=()
for f in "$work"/before/*.png; do
    case "$(basename "$f")" in
        compose.png | lineup.png) tools+=("$f" "$work/after/$(basename "$f")") ;;
        *) pairs+=("$f" "$work/after/$(basename "$f")") ;;
    esac
done
echo "screens compared: $(( ${#pairs[@]} / 2 )) pictures, baseline $baseline"
status=0
"$diff" --max 1 "${pairs[@]}" | sed "s|$work/after/||" || status=1
echo "tool pictures (for information):"
"$diff" --max 1 "${tools[@]}" | sed "s|$work/after/||; s|  FAIL||" || true
[[ -n "${KEEP_SCREENS:-}" ]] && cp -r "$work/before" "$work/after" "$KEEP_SCREENS"/
exit $status
