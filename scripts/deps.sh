#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, skipping those already present.
# Uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libsqlite3-dev librsvg2-dev libcairo2-dev libfontconfig-dev libunibreak-dev libfreetype-dev libharfbuzz-dev libpng-dev zlib1g-dev libzstd-dev
  fonts-noto-cjk fonts-dejavu-core fonts-comfortaa
  openjdk-17-jdk-headless
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev mono-mcs mono-runtime time)
  # tools/check_style.sh: the formatter and the spelling check CI holds the tree to
  PACKAGES+=(clang-format codespell git)
  # bench/idle_compare.sh: a real window on a virtual display, OpenGL through Mesa
  PACKAGES+=(xvfb libgl1-mesa-dri)
  # bench_capture: the fastest JPEG and PNG encoders Debian has, beside ours
  PACKAGES+=(libturbojpeg0-dev libspng-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
