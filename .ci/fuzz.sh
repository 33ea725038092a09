#!/usr/bin/env bash
# Builds the libFuzzer entries of tests/fuzz with Debian's clang in build/fuzz (at -O1 with line
# tables, as libFuzzer's documentation suggests), apart from the ordinary gcc build, and runs each for a fixed time, two at a time. Prints every entry's runs and
# executions per second; a crash, leak, timeout or memory blow-up fails the script, and the input
# that caused it is printed in hex.
#   FUZZ_SECONDS  time per entry (default 30)     FUZZ_JOBS  entries run at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${FUZZ_SECONDS:-30}"
JOBS="${FUZZ_JOBS:-2}"
ENTRIES=(nrbf table template atlas_index pixel_page prefs room_looks colour_file)
CLANG_VERSION=14

# clang and its libFuzzer runtime, from Debian's archive.
runtime="/usr/lib/llvm-${CLANG_VERSION}/lib/clang"
if ! command -v "clang++-${CLANG_VERSION}" >/dev/null ||
   ! compgen -G "${runtime}/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "clang-${CLANG_VERSION}" "libclang-rt-${CLANG_VERSION}-dev"
fi

BUILD=build/fuzz
# File by file: an entry compiles the sources it fuzzes itself, instrumented, and links the rest
# from the libraries; a unity batch of a library would bring a second copy of those sources along.
CC="clang-${CLANG_VERSION}" CXX="clang++-${CLANG_VERSION}" \
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARDROBE_BENCH=OFF -DWARDROBE_UNITY=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" >/dev/null
targets=()
for e in "${ENTRIES[@]}"; do targets+=("${e}_fuzz"); done
cmake --build "$BUILD" -j"$(nproc)" --target "${targets[@]}"

# Undefined behaviour counts as a crash; the fuzzer prints its own stack traces.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

RUN="$BUILD/run"
rm -rf "$RUN"
run_entry() {
  local e="$1" dir="$RUN/$1" rc=0
  mkdir -p "$dir/found"
  # New inputs go to found/; the checked-in seeds are only read.
  "$BUILD/tests/fuzz/${e}_fuzz" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$dir/" "$dir/found" "tests/fuzz/corpus/$e" \
    >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

running=0
for e in "${ENTRIES[@]}"; do
  run_entry "$e" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for e in "${ENTRIES[@]}"; do
  dir="$RUN/$e"
  rc="$(cat "$dir/rc")"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)"
  time="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$dir/log" | tail -1)"
  printf 'fuzz %-12s %10s runs in %4s s  %8s exec/s  exit %s\n' "$e" "${runs:-?}" "${time:-$SECONDS_EACH}" \
    "${rate:-?}" "$rc"
  artifacts=("$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*)
  found_artifact=0
  for a in "${artifacts[@]}"; do [ -f "$a" ] && found_artifact=1; done
  if [ "$rc" -ne 0 ] || [ "$found_artifact" -eq 1 ]; then
    failed=$((failed + 1))
    echo "---- $e failed; the end of its log:"
    grep -v -E '^#[0-9]+' "$dir/log" | tail -60
    for a in "${artifacts[@]}"; do
      [ -f "$a" ] || continue
      echo "---- input $(basename "$a") ($(stat -c %s "$a") bytes), hex:"
      od -A x -t x1z -v "$a"
    done
  else
    passed=$((passed + 1))
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
