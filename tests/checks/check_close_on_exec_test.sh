#!/usr/bin/env bash
# The close-on-exec check passes on the tree as it is, and fails naming the file on each planted
# way of opening a file that a started program would inherit.
set -euo pipefail
root="$1"
check="$root/tools/check_close_on_exec.sh"
"$check" "$root"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
plant() {
    rm -rf "$tmp/src" "$tmp/app" && cp -r "$root/src" "$tmp/src" && mkdir -p "$tmp/app" && cp -r "$root/app/wardrobe" "$tmp/app/"
    printf '%s\n' "$1" >>"$tmp/$2"
    if out="$("$check" "$tmp" 2>&1)"; then
        echo "not caught: '$1' in $2"; exit 1
    fi
    grep -q "$2:" <<<"$out" || { echo "the report does not name $2: $out"; exit 1; }
}
plant '#include <fstream>' src/platform/PictureFiles.cpp
plant 'void Dump() { std::ofstream out("x"); }' app/wardrobe/ScriptRunner.cpp
plant 'SDL_RWops* F(const char* p) { return SDL_RWFromFile(p, "rb"); }' src/engine/Resources.cpp
plant 'FILE* F(const char* p) { return fopen(p, "w+"); }' src/ads/Analytics.cpp
plant 'Mix_Music* M(const char* p) { return Mix_LoadMUS(p); }' src/engine/Audio.cpp
plant 'int F(const char* p) { return ::open(p, O_RDONLY); }' src/platform/FileText.cpp
plant 'int S() { return socket(AF_UNIX, SOCK_STREAM, 0); }' src/platform/DesktopOpen.cpp
plant 'int P(int* fds) { return pipe(fds); }' src/platform/DesktopOpen.cpp

# What stays allowed: the close-on-exec forms, comments, and names that merely contain "open".
rm -rf "$tmp/src" "$tmp/app" && cp -r "$root/src" "$tmp/src" && mkdir -p "$tmp/app" && cp -r "$root/app/wardrobe" "$tmp/app/"
cat >>"$tmp/src/platform/FileText.cpp" <<'CODE'
int A(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }
SDL_RWops* B(const char* p) { return SDL_RWFromFile(p, "rbe"); }
int C(int* fds) { return pipe2(fds, O_CLOEXEC); }
// std::ifstream would leak here, and fopen(p, "r") too.
bool D() { return platform::OpenWithDefaultHandler("/x", error) && reopened(); }
CODE
"$check" "$tmp" >/dev/null || { echo "an allowed form was refused"; "$check" "$tmp"; exit 1; }

rm -rf "$tmp/src" "$tmp/app"
if "$check" "$tmp" >/dev/null 2>&1; then
    echo "a tree without sources passed"; exit 1
fi
echo ok
