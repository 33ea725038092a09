#!/usr/bin/env bash
# Fails when the game's code opens a file in a way that a program it starts would inherit. The
# game starts the desktop's share handler; every file the game opens itself is opened
# close-on-exec ("e" in an SDL or stdio mode, O_CLOEXEC for open, platform/FileText.h for whole
# files), since iostreams cannot be. (The handler is also started with every other file closed,
# for what libraries open.)
#
#   tools/check_close_on_exec.sh [ROOT]     checks ROOT/src and ROOT/app/wardrobe
set -euo pipefail
root="${1:-$(dirname "$0")/..}"

dirs=()
for d in "$root/src" "$root/app/wardrobe"; do [ -d "$d" ] && dirs+=("$d"); done
if [ "${#dirs[@]}" -eq 0 ]; then
    echo "no game sources under $root" >&2
    exit 1
fi

status=0
report() {  # file:line:text, what is wrong
    local hit="$1" why="$2" file rel rest
    file="${hit%%:*}"
    rel="${file#"$root"/}"
    rest="${hit#*:}"
    echo "$rel:${rest%%:*}: $why" >&2
    status=1
}
scan() {  # pattern, what is wrong; lines that are comments only are skipped
    local pattern="$1" why="$2" hit text
    while IFS= read -r hit; do
        text="${hit#*:*:}"
        [[ "$text" =~ ^[[:space:]]*// ]] && continue
        report "$hit" "$why"
    done < <(grep -rnE "$pattern" --include='*.cpp' --include='*.h' "${dirs[@]}" || true)
}

scan '(std::)?\b(i|o)?fstream\b|#[[:space:]]*include[[:space:]]*<fstream>' \
    "iostreams open files a started program inherits; use platform/FileText.h"
scan '\b(fopen|freopen|fdopen|SDL_RWFromFile)[[:space:]]*\([^;]*"[rwa]\+?b?\+?"' \
    "a file mode without \"e\" (close-on-exec)"
scan '\b(fopen|freopen|popen|tmpfile|creat|mkstemp|mkostemp|IMG_Load|TTF_OpenFont|Mix_LoadMUS|Mix_LoadWAV)[[:space:]]*\(' \
    "opens a file a started program inherits; open it close-on-exec and hand over the stream"
scan '\b(pipe|dup|dup2|inotify_init|eventfd|epoll_create)[[:space:]]*\(' \
    "a descriptor without close-on-exec; use the *_CLOEXEC form"
# open() and socket() with their flags on the same line, as the code writes them.
while IFS= read -r hit; do
    text="${hit#*:*:}"
    [[ "$text" =~ ^[[:space:]]*// ]] && continue
    [[ "$text" =~ CLOEXEC ]] && continue
    report "$hit" "opened without O_CLOEXEC (SOCK_CLOEXEC)"
done < <(grep -rnE '(::|[^_[:alnum:]])(open|openat|socket|accept4?)[[:space:]]*\(' --include='*.cpp' --include='*.h' "${dirs[@]}" |
             grep -vE '(Open|open)[A-Za-z_]+\(|\.open\(|->open\(|sqlite3_open|opendir' || true)

[ "$status" -eq 0 ] && echo "close-on-exec: every file the game opens itself is closed in programs it starts"
exit "$status"
