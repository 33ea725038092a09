#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
# CI sets WARDROBE_WERROR=ON so that a warning fails the build.
cmake --preset release -DWARDROBE_TESTS=ON -DWARDROBE_BENCH=ON -DWARDROBE_WERROR="${WARDROBE_WERROR:-OFF}" >/dev/null
cmake --build --preset release
ctest --preset release "$@"
