#!/usr/bin/env bash
# Fails when engine code reaches files through std::filesystem. The engine reads resources
# through SDL's file streams (engine/Resources.h) because on Android they sit inside the
# application package, where std::filesystem sees nothing.
#
#   tools/check_resource_reads.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

# Files that may use std::filesystem, each for something that is never a resource.
ALLOWED=()

engine="$src/engine"
count="$(find "$engine" -name '*.cpp' -o -name '*.h' | wc -l)"
if [ "$count" -eq 0 ]; then
    echo "no engine sources under $engine" >&2
    exit 1
fi

status=0
while IFS= read -r hit; do
    file="${hit%%:*}"
    rel="${file#"$src"/}"
    allowed=0
    for a in "${ALLOWED[@]}"; do [ "$rel" = "$a" ] && allowed=1; done
    [ "$allowed" -eq 1 ] && continue
    rest="${hit#*:}"
    echo "$rel:${rest%%:*}: std::filesystem in the engine; read files through engine::Resources" >&2
    status=1
done < <(grep -rnE '(std::filesystem|#[[:space:]]*include[[:space:]]*<filesystem>|namespace[[:space:]]+[A-Za-z_]+[[:space:]]*=[[:space:]]*std::filesystem)' \
              --include='*.cpp' --include='*.h' "$engine" || true)
[ "$status" -eq 0 ] && echo "resource reads: $count engine sources, none uses std::filesystem"
exit "$status"
