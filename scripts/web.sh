#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten and serves it on 127.0.0.1.
#
#   scripts/web.sh            build (libraries on first use), then serve on http://127.0.0.1:8080/
#   scripts/web.sh --build    build only
#   scripts/web.sh --serve    serve what was built last
#   PORT=9000 scripts/web.sh  another port
#
# The libraries (SDL2, SDL2_mixer, FreeType, HarfBuzz, SQLite, zstd, libpng, zlib) are
# built from Debian's own source packages into build/web-deps/ (or $WARDROBE_WEB_DEPS) the first
# time and reused after; delete that folder to build them again. The game itself is built in build/web/ from the same
# CMake targets as the desktop, with the browser's platform switch on. The packed art, tables and
# templates come from the desktop build (build/release/res), which is brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# WARDROBE_WEB_DEPS puts the built libraries elsewhere (a cache kept between fresh clones).
DEPS=${WARDROBE_WEB_DEPS:-$ROOT/build/web-deps}
PREFIX=$DEPS/prefix
OUT=$ROOT/build/web
PORT=${PORT:-8080}
JOBS=${JOBS:-4}
mode=all
case "${1:-}" in
  --build) mode=build ;;
  --serve) mode=serve ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build|--serve]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

install_tools() {
  # python3-fonttools cuts the CJK fonts down to what the game's texts use, for the page.
  local packages=(emscripten node-acorn dpkg-dev tcl python3 python3-fonttools gzip chromium)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "web.sh: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
}

# Source entries that mirror the machine's binary entries, so apt-get source finds the same versions.
enable_sources() {
  local list=/etc/apt/sources.list.d/wardrobe-deb-src.sources
  [ -f "$list" ] && return 0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk '/^Types:/ { $0 = "Types: deb-src" } { print }' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/wardrobe-deb-src.list >/dev/null
    list=/etc/apt/sources.list.d/wardrobe-deb-src.list
  else
    echo "web.sh: no apt source list found to mirror with deb-src entries" >&2
    exit 1
  fi
  echo "web.sh: enabled source packages in $list"
  $SUDO apt-get update -qq
}

# Debian's node may be shadowed by another one; emcc's optimiser needs Debian's acorn module.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten keeps its cache read-only under /usr/share; nothing here writes to it.
export EM_FROZEN_CACHE=1

# apt-get source PACKAGE[=VERSION] into build/web-deps/src/NAME, once. The newest version apt knows
# is not always there to fetch (a security suite may list sources it does not carry): without a
# version asked for, the others apt lists are tried, newest first.
fetch() {
  local name=$1 package=$2
  local dir=$DEPS/src/$name
  [ -f "$dir/.fetched" ] && { echo "$dir"; return 0; }
  local candidates=("$package") version
  if [[ $package != *=* ]]; then
    for version in $(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u |
                     sort -r -V); do
      candidates+=("$package=$version")
    done
  fi
  local candidate
  for candidate in "${candidates[@]}"; do
    rm -rf "$dir" && mkdir -p "$dir"
    if (cd "$dir" && apt-get source -qq --download-only "$candidate" >/dev/null 2>&1 &&
        dpkg-source -x --no-check ./*.dsc tree >/dev/null 2>&1); then
      touch "$dir/.fetched"
      echo "$dir"
      return 0
    fi
  done
  echo "web.sh: apt-get source $package failed (tried ${candidates[*]})" >&2
  exit 1
}

# The results of a library's configure checks (does this libc have strlcpy, does the compiler take
# -Wall, ...) for this emscripten, as a CMake initial cache: cmake/web-seeds/NAME.cmake. Configuring
# with it skips those checks, which are most of SDL's configure time, since every check is an emcc
# compile and link. A seed is used only when its first line names the emscripten that runs; for any
# other, the checks run and their results are written to $DEPS/seeds/ to be committed.
EMCC_VERSION=""
seed_for() {
  local file=$ROOT/cmake/web-seeds/$1.cmake
  [ -f "$file" ] && [ "$(head -1 "$file")" = "# $EMCC_VERSION" ] && echo "$file"
  return 0
}
write_seed() {
  local name=$1 cache=$2 out=$DEPS/seeds/$1.cmake
  mkdir -p "$DEPS/seeds"
  {
    echo "# $EMCC_VERSION"
    echo "# Configure check results for $name (written by scripts/web.sh from a full configure)."
    awk '/^\/\/(Have |Test |Result of )/ { keep = 1; next }
         keep && /:INTERNAL=/ { split($0, kv, ":INTERNAL="); printf "set(%s \"%s\" CACHE INTERNAL \"\")\n", kv[1], kv[2] }
         { keep = 0 }' "$cache" | sort
  } >"$out"
  echo "web.sh: $name ran its configure checks; their results are in $out (copy it to cmake/web-seeds/ to skip them next time)"
}

# emcmake cmake configure + build + install of one fetched library, once.
cmake_lib() {
  local name=$1 package=$2; shift 2
  [ -f "$PREFIX/.built-$name" ] && return 0
  local src
  src=$(fetch "$name" "$package")
  local t0=$SECONDS
  local tree=$src/tree
  local seed seeded=()
  seed=$(seed_for "$name")
  if [ -n "$seed" ]; then seeded=(-C "$seed"); fi
  echo "web.sh: building $name from $(basename "$(ls "$src"/*.dsc)")${seed:+ (configure checks seeded)}"
  rm -rf "$src/build"
  emcmake cmake "${seeded[@]}" -S "$tree" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src/configure.log" 2>&1 || { tail -30 "$src/configure.log"; exit 1; }
  local configured=$SECONDS
  if [ -z "$seed" ]; then write_seed "$name" "$src/build/CMakeCache.txt"; fi
  cmake --build "$src/build" -j"$JOBS" >"$src/build.log" 2>&1 || { tail -30 "$src/build.log"; exit 1; }
  cmake --install "$src/build" >/dev/null
  touch "$PREFIX/.built-$name"
  echo "web.sh: $name built in $((SECONDS - t0)) s (configure $((configured - t0)) s)"
}

build_sqlite() {
  [ -f "$PREFIX/.built-sqlite3" ] && return 0
  local src
  src=$(fetch sqlite3 sqlite3)
  local t0=$SECONDS
  echo "web.sh: building sqlite3 (amalgamation made by the host, compiled by emcc)"
  mkdir -p "$src/host" "$PREFIX/lib" "$PREFIX/include"
  (cd "$src/host" && "$src/tree/configure" --disable-tcl >/dev/null 2>&1 && make -j"$JOBS" sqlite3.c >/dev/null 2>&1) ||
    { echo "web.sh: generating sqlite3.c failed (see $src/host)" >&2; exit 1; }
  echo "web.sh: sqlite3.c generated in $((SECONDS - t0)) s"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 -c "$src/host/sqlite3.c" -o "$src/host/sqlite3.o"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$src/host/sqlite3.o"
  cp "$src/host/sqlite3.h" "$src/tree/src/sqlite3ext.h" "$PREFIX/include/" 2>/dev/null || cp "$src/host/sqlite3.h" "$PREFIX/include/"
  touch "$PREFIX/.built-sqlite3"
  echo "web.sh: sqlite3 built in $((SECONDS - t0)) s"
}

# emcc -O2 on each of the C files FILES... (paths under the tree SRC) with FLAGS, JOBS at a time,
# into the archive lib/ARCHIVE: for libraries that need nothing configured.
compile_c() {
  local name=$1 archive=$2 src=$3 flags=$4; shift 4
  local obj=$DEPS/src/$name/objects f pids=()
  rm -rf "$obj" && mkdir -p "$obj" "$PREFIX/lib" "$PREFIX/include"
  for f in "$@"; do
    # shellcheck disable=SC2086
    emcc -O2 $flags -c "$src/$f" -o "$obj/$(basename "${f%.c}").o" & pids+=($!)
    if [ ${#pids[@]} -ge "$JOBS" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for f in "${pids[@]}"; do wait "$f"; done
  rm -f "$PREFIX/lib/$archive"
  emar rcs "$PREFIX/lib/$archive" "$obj"/*.o
}

# zlib (for libpng and FreeType's compressed fonts), compiled file by file: nothing to configure.
build_zlib() {
  [ -f "$PREFIX/.built-zlib" ] && return 0
  local src t0=$SECONDS
  src=$(fetch zlib zlib)/tree
  compile_c zlib libz.a "$src" "-DHAVE_UNISTD_H" adler32.c crc32.c deflate.c inffast.c inflate.c inftrees.c \
    trees.c zutil.c compress.c uncompr.c
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
  touch "$PREFIX/.built-zlib"
  echo "web.sh: zlib built in $((SECONDS - t0)) s"
}

# libpng, file by file with the configuration it ships for builds without its configure step.
build_png() {
  [ -f "$PREFIX/.built-libpng" ] && return 0
  local src t0=$SECONDS
  src=$(fetch libpng libpng1.6)/tree
  cp "$src/scripts/pnglibconf.h.prebuilt" "$PREFIX/include/pnglibconf.h"
  compile_c libpng libpng16.a "$src" "-DPNG_ARM_NEON_OPT=0 -I$PREFIX/include" png.c pngerror.c pngget.c \
    pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c \
    pngwtran.c pngwutil.c
  cp "$src/png.h" "$src/pngconf.h" "$PREFIX/include/"
  touch "$PREFIX/.built-libpng"
  echo "web.sh: libpng built in $((SECONDS - t0)) s"
}

# zstd: the game only reads compressed pages (the art tools write them), so only the decoder and
# what it shares are compiled; no configure step, no threads.
build_zstd() {
  [ -f "$PREFIX/.built-zstd" ] && return 0
  local src t0=$SECONDS
  src=$(fetch zstd libzstd=1.5.4+dfsg2-5)/tree/lib
  compile_c zstd libzstd.a "$src" "-DZSTD_DISABLE_ASM -DZSTD_MULTITHREAD=0 -DZSTD_LEGACY_SUPPORT=0" \
    common/debug.c common/entropy_common.c common/error_private.c common/fse_decompress.c common/xxhash.c \
    common/zstd_common.c decompress/huf_decompress.c decompress/zstd_ddict.c decompress/zstd_decompress.c \
    decompress/zstd_decompress_block.c
  cp "$src/zstd.h" "$src/zstd_errors.h" "$PREFIX/include/"
  touch "$PREFIX/.built-zstd"
  echo "web.sh: zstd built in $((SECONDS - t0)) s"
}

lib_text() {
  # With the zlib built here: FreeType otherwise compiles its own copy, whose names clash with it.
  cmake_lib freetype freetype -DFT_REQUIRE_ZLIB=TRUE -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$PREFIX/include" -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
  cmake_lib harfbuzz harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
}
lib_sdl() {
  # Only what a page uses: no joystick, haptic, sensor or power subsystems (a browser game here is
  # played with the pointer and keys), no disk/dummy drivers; the libc and compiler checks are seeded.
  cmake_lib sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
    -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_VIRTUAL_JOYSTICK=OFF -DSDL_DISKAUDIO=OFF \
    -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF -DSDL_CCACHE=OFF
  cmake_lib sdl2-mixer libsdl2-mixer -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
}

build_libraries() {
  mkdir -p "$DEPS/src" "$PREFIX"
  EMCC_VERSION=$(emcc --version | head -1)
  # Sources first, one at a time (apt-get works best alone); then four chains side by side, each
  # library after those it needs: a configure step is one process doing one check after another,
  # so the others' compilers use the cores meanwhile.
  local name package
  for pair in zstd:libzstd=1.5.4+dfsg2-5 freetype:freetype harfbuzz:harfbuzz sqlite3:sqlite3 sdl2:libsdl2 \
              sdl2-mixer:libsdl2-mixer zlib:zlib libpng:libpng1.6; do
    name=${pair%%:*} package=${pair#*:}
    [ -f "$PREFIX/.built-$name" ] || fetch "$name" "$package" >/dev/null
  done
  local t0=$SECONDS pids=() failed=0
  # zlib first (seconds): FreeType and libpng are built with it.
  build_zlib
  lib_sdl & pids+=($!)
  lib_text & pids+=($!)
  build_sqlite & pids+=($!)
  { build_zstd && build_png; } & pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ "$failed" -ne 0 ]; then echo "web.sh: a library failed to build (its log is shown above)" >&2; exit 1; fi
  echo "web.sh: libraries ready in $((SECONDS - t0)) s"
  # Headers only: nlohmann's JSON, and the JNI interface the advert bridge's headers declare
  # (there is no Java machine in a browser; the bridge reports it unavailable).
  if [ ! -d "$PREFIX/include/nlohmann" ]; then cp -r /usr/include/nlohmann "$PREFIX/include/"; fi
  if [ ! -f "$PREFIX/include/jni/jni.h" ]; then
    local jdk
    jdk=$(dirname "$(find /usr/lib/jvm -path '*/include/jni.h' | sort | tail -1)")
    mkdir -p "$PREFIX/include/jni/linux"
    cp "$jdk/jni.h" "$PREFIX/include/jni/" && cp "$jdk/linux/jni_md.h" "$PREFIX/include/jni/linux/"
  fi
}

build_game() {
  local t0=$SECONDS
  # The packed art and tables, laid out by the desktop tools.
  bash scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$JOBS" --target wardrobe_trees
  local resources=$SECONDS
  # A unity build (a few files compiled as one: emcc reads the same headers far fewer times) at -O2,
  # which wasm-opt finishes in a fraction of -O3's time for a page that runs as fast.
  emcmake cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DWARDROBE_WEB_DEPS="$PREFIX" \
    -DWARDROBE_WEB_RES="$ROOT/build/release/res" -DWARDROBE_WERROR="${WARDROBE_WERROR:-OFF}" \
    -DWARDROBE_TESTS=OFF -DWARDROBE_BENCH=OFF >/dev/null
  cmake --build "$OUT" -j"$JOBS" --target wardrobe
  echo "web.sh: built $OUT/wardrobe.html in $((SECONDS - resources)) s (desktop resources $((resources - t0)) s)"
}

serve() {
  echo "web.sh: serving $OUT on http://127.0.0.1:$PORT/wardrobe.html (Ctrl-C stops)"
  exec python3 "$ROOT/scripts/web_serve.py" --root "$OUT" --port "$PORT"
}

if [ "$mode" != serve ]; then
  install_tools
  enable_sources
  build_libraries
  build_game
fi
if [ "$mode" != build ]; then serve; fi
