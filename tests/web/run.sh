#!/usr/bin/env bash
# CI's browser step: builds the browser version (scripts/web.sh --build; the libraries built from
# Debian's sources are kept in build/web-deps/ and reused) and runs the headless Chromium test
# against the desktop build in build/release, then the phone test (touch, fonts, offline).
# Screenshots go to build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
start=$SECONDS
bash scripts/web.sh --build
# The desktop game the pictures are compared with (scripts/test.sh has built it in CI).
cmake --build --preset release -j"${JOBS:-4}" --target wardrobe wardrobe-tool >/dev/null
built=$SECONDS
rm -rf build/web-test
python3 tests/web/browser_test.py --web build/web --desktop build/release --out build/web-test
# On a phone: touch, typing in two scripts, offline after the first visit.
python3 tests/web/mobile_test.py --web build/web --desktop build/release --out build/web-test/mobile
echo "web step: build $((built - start)) s, browser test $((SECONDS - built)) s"
