#!/usr/bin/env bash
# The resource-read check passes on the tree as it is, and fails naming the file on a planted
# std::filesystem use in the engine, whether spelt out, included or hidden behind an alias.
set -euo pipefail
root="$1"
check="$root/tools/check_resource_reads.sh"
"$check" "$root/src"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
plant() {
    rm -rf "$tmp/src" && cp -r "$root/src" "$tmp/src"
    printf '%s\n' "$1" >>"$tmp/src/engine/$2"
    if out="$("$check" "$tmp/src" 2>&1)"; then
        echo "not caught: '$1' in engine/$2"; exit 1
    fi
    grep -q "engine/$2:" <<<"$out" || { echo "the report does not name engine/$2: $out"; exit 1; }
}
plant '#include <filesystem>' Texture.cpp
plant 'bool Is(const char* p) { return std::filesystem::exists(p); }' Resources.cpp
plant 'namespace fs = std::filesystem;' Template.h

rm -rf "$tmp/src" && mkdir -p "$tmp/src/engine"
if "$check" "$tmp/src" >/dev/null 2>&1; then
    echo "an empty engine folder passed"; exit 1
fi
echo ok
