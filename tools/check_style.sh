#!/usr/bin/env bash
# The house style, as CI holds it: every C++ file formatted by the checked-in .clang-format, and no
# misspelling codespell knows outside the names we keep (tools/codespell-keep.txt).
#
#   tools/check_style.sh [ROOT]                 the whole tree (what CI runs)
#   tools/check_style.sh --changed BASE [ROOT]  only the C++ lines changed since BASE, and the files
#                                               changed since BASE for spelling (a pre-commit check)
# Exits 1 naming each file and line that breaks a rule.
set -euo pipefail
base=""
if [ "${1:-}" = "--changed" ]; then base="$2"; shift 2; fi
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

find_tool() {
    for t in "$@"; do command -v "$t" >/dev/null 2>&1 && { echo "$t"; return; }; done
    echo "check_style: none of $* is installed (scripts/deps.sh --tests installs them)" >&2
    exit 2
}
format="$(find_tool clang-format-14 clang-format)"
spell="$(find_tool codespell)"

# What is C++ of ours: sources and headers, not the fuzz corpora.
cpp_files() {
    if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/' || true
    else
        find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' |
            grep -v -e '^build' -e '^tests/fuzz/corpus/' || true
    fi
}

status=0
if [ -n "$base" ]; then
    # Lines changed since BASE that clang-format would write otherwise.
    diff_out="$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | grep -v '^+++ /dev/null' || true)"
    if [ -n "$diff_out" ]; then
        bad="$(git clang-format --binary "$format" --diff --extensions cpp,h "$base" -- 2>/dev/null || true)"
        if [ -n "$bad" ] && ! grep -q -e '^no modified files to format' -e '^clang-format did not modify any files' <<<"$bad"; then
            echo "$bad"
            echo "check_style: changed lines are not formatted (run: git clang-format $base)"
            status=1
        fi
    fi
    mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- ; git ls-files -o --exclude-standard)
    if [ ${#changed[@]} -gt 0 ] && ! "$spell" -- "${changed[@]}"; then status=1; fi
else
    mapfile -t files < <(cpp_files)
    # clang-format names every offending line; one line per file is enough to act on.
    report="$("$format" --dry-run --Werror "${files[@]}" 2>&1 | grep -E ': (error|warning): ' || true)"
    if [ -n "$report" ]; then
        awk -F: '!seen[$1]++ { print $1 ":" $2 ": not formatted" }' <<<"$report"
        echo "check_style: $(awk -F: '!seen[$1]++' <<<"$report" | wc -l) file(s) not formatted (run: clang-format -i FILE)"
        status=1
    fi
    if ! "$spell"; then status=1; fi
fi
[ $status -eq 0 ] && echo "style: formatted, spelt as kept"
exit $status
