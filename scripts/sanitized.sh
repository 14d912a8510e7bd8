# The sanitizer build and the fuzz runs that scripts/test and scripts/fuzz
# share. Sourced after common.sh, not run.
#
# build-asan is built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, with the window program and its tests, and
# with the libFuzzer targets of tests/fuzz.

ZELVORA_ASAN_DIR="$ZELVORA_ROOT/build-asan"

# Configures and builds the sanitizer tree: the program, every test and the
# fuzz targets. Quiet unless it fails.
build_sanitized() {
  local log="$ZELVORA_ASAN_DIR/build.log"
  mkdir -p "$ZELVORA_ASAN_DIR"
  if ! { cmake -S "$ZELVORA_ROOT" -B "$ZELVORA_ASAN_DIR" \
           -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
           -DZELVORA_SANITIZE=ON -DZELVORA_FUZZ=ON -DZELVORA_WITH_WINDOW=ON &&
         cmake --build "$ZELVORA_ASAN_DIR" -j"$(nproc)"; } >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "sanitizer build failed (log: $log)" >&2
    return 1
  fi
}

# Runs every test of the sanitizer tree (the window tests on the X server
# that DISPLAY names; LeakSanitizer's suppressions come with the tests, see
# tests/lsan.supp); prints the CTest summary only, or the failures in full.
run_sanitized_tests() {
  local log="$ZELVORA_ASAN_DIR/ctest.log" status
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$ZELVORA_ASAN_DIR" --output-on-failure --timeout 300 \
      -j"$(nproc)" >"$log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    cat "$log"
  else
    grep -E 'tests passed|tests failed|Total Test time' "$log"
  fi
  return $status
}

# run_fuzzers SECONDS: runs each fuzz target for SECONDS over its seed and
# regression inputs (tests/fuzz/corpus/TARGET) plus a working corpus kept in
# the build tree. An input that breaks a target is copied into
# tests/fuzz/corpus/TARGET, where it stays as a regression input.
run_fuzzers() {
  local seconds=$1 status=0 target
  local targets="$ZELVORA_ASAN_DIR/tests/fuzz/targets.txt"
  [ -s "$targets" ] || { echo "no fuzz targets were built" >&2; return 1; }
  while read -r target; do
    [ -n "$target" ] || continue
    run_one_fuzzer "$target" "$seconds" || status=1
  done <"$targets"
  return $status
}

run_one_fuzzer() {
  local target=$1 seconds=$2
  local binary="$ZELVORA_ASAN_DIR/tests/fuzz/$target"
  local seeds="$ZELVORA_ROOT/tests/fuzz/corpus/$target"
  local work="$ZELVORA_ASAN_DIR/fuzz-work/$target"
  local artifacts="$ZELVORA_ASAN_DIR/fuzz-artifacts/$target/"
  local log="$ZELVORA_ASAN_DIR/fuzz-work/$target.log"
  local dict="$ZELVORA_ROOT/tests/fuzz/$target.dict" options=()
  rm -rf "$artifacts"
  mkdir -p "$seeds" "$work" "$artifacts"
  [ -f "$dict" ] && options+=("-dict=$dict")
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$binary" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$work" "$seeds" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
                          grep -o '[0-9]*$') runs, no failure"
    return 0
  fi
  tail -n 40 "$log"
  local found
  for found in "$artifacts"*; do
    [ -f "$found" ] || continue
    cp "$found" "$seeds/"
    echo "fuzz $target: kept $(basename "$found") in tests/fuzz/corpus/$target"
  done
  echo "fuzz $target: FAILED (log: $log)" >&2
  return 1
}
