#!/usr/bin/env bash
# The layer check passes on the tree as it is and fails, naming the file, on a planted back edge
# (the engine including the shell) and on a folder that is not in the order.
set -euo pipefail
root="$1"
check="$root/tools/check_layers.sh"
"$check" "$root/src" >/dev/null

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$root/src" "$tmp/src"
echo '#include "shell/PanelBase.h"' >>"$tmp/src/engine/Node.cpp"
if out="$("$check" "$tmp/src" 2>&1)"; then
    echo "a back edge from engine to shell was not caught"; exit 1
fi
grep -q 'engine/Node.cpp:.*engine includes shell' <<<"$out" || { echo "unexpected report: $out"; exit 1; }

rm -rf "$tmp/src" && cp -r "$root/src" "$tmp/src" && mkdir "$tmp/src/misc"
if "$check" "$tmp/src" >/dev/null 2>&1; then
    echo "a folder outside the order was not caught"; exit 1
fi
echo ok
