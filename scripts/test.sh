#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
cmake --preset release -DWARDROBE_TESTS=ON -DWARDROBE_BENCH=ON >/dev/null
cmake --build --preset release
ctest --preset release "$@"
