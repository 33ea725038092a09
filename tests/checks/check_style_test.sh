#!/usr/bin/env bash
# The style check passes a formatted file that uses the names we keep, and fails naming the file
# on a planted unformatted line and on a planted misspelling, in both of its forms.
set -euo pipefail
root="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tools" "$tmp/src"
cp "$root/.clang-format" "$root/.codespellrc" "$tmp/"
cp "$root/tools/check_style.sh" "$root/tools/codespell-keep.txt" "$tmp/tools/"
cat >"$tmp/src/Kept.cpp" <<'CPP'
// The launch keeps its names: GameLanuch, LoadSene, Destory, Delet, Trosers and aminType.
int GameLanuch(int aminType) {
    return aminType + 1;
}
CPP
cd "$tmp"
git init -q . && git add -A && git -c user.email=t@t -c user.name=t commit -qm base
check() { bash tools/check_style.sh "$@" "$tmp"; }
check >/dev/null || { echo "the kept names or a formatted file failed"; check; exit 1; }

expect_fail() {  # what, file, command...
    local what="$1" file="$2"; shift 2
    if out="$("$@" 2>&1)"; then echo "not caught: $what"; exit 1; fi
    grep -q "$file" <<<"$out" || { echo "the report on $what does not name $file: $out"; exit 1; }
}
printf 'int  Badly( int x ){return x;}\n' >>src/Kept.cpp
expect_fail "an unformatted line (whole tree)" src/Kept.cpp check
expect_fail "an unformatted line (changed lines)" src/Kept.cpp check --changed HEAD
git checkout -q -- src/Kept.cpp
printf '// The room will %s the character.\n' "rec""ieve" >>src/Kept.cpp
expect_fail "a misspelling (whole tree)" src/Kept.cpp check
expect_fail "a misspelling (changed files)" src/Kept.cpp check --changed HEAD
echo ok
