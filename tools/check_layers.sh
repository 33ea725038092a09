#!/usr/bin/env bash
# Fails when a source file under src/ includes a folder that sits above its own in the layer
# order: each folder builds only on those before it.
#
#   tools/check_layers.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

# Lowest first. Game subsystems after shell build on each other in this order too.
LAYERS=(engine platform core data assets shell ads book dress room)

rank() {
    local i
    for i in "${!LAYERS[@]}"; do
        if [ "${LAYERS[$i]}" = "$1" ]; then echo "$i"; return; fi
    done
    echo -1
}

status=0
for dir in "$src"/*/; do
    folder="$(basename "$dir")"
    own="$(rank "$folder")"
    if [ "$own" -lt 0 ]; then
        echo "src/$folder: not in the layer order (tools/check_layers.sh LAYERS)" >&2
        status=1
        continue
    fi
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        target="$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$rest")"
        theirs="$(rank "$target")"
        [ "$theirs" -lt 0 ] && continue  # not one of our folders
        if [ "$theirs" -gt "$own" ]; then
            echo "${file#"$src"/}:$line: $folder includes $target, which builds on $folder" >&2
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$dir" || true)
done
[ "$status" -eq 0 ] && echo "layers: every include follows ${LAYERS[*]}"
exit "$status"
