#!/usr/bin/env bash
# Builds the game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release -DWARDROBE_TESTS=OFF -DWARDROBE_BENCH=OFF >/dev/null
cmake --build --preset release --target wardrobe
exec ./build/release/wardrobe "$@"
