#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz, and runs each for FUZZ_SECONDS
# (default 60) on a copy of its seeds in tests/fuzz/corpus/<target>; as many
# run at once as there are processors. A crash, a sanitizer report, a hang or
# a failed check fails the script; the input that showed it is kept in
# build-fuzz/artifacts/<target>/. The committed seeds are never written to.
#
# To look at a failure again: build-fuzz/fuzz/fuzz-<target> <input file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its corpus copied, its own temporary folder, its log.
fuzz_one() {
  local target=$1
  mkdir -p "$work/$target/corpus" "$work/$target/tmp" "$work/$target/artifacts"
  cp -r "tests/fuzz/corpus/$target/." "$work/$target/corpus/"
  TMPDIR="$work/$target/tmp" "build-fuzz/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/corpus" >"$work/$target/log" 2>&1
}

targets=()
for corpus in tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
declare -A status
running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  (fuzz_one "$target" && echo 0 >"$work/$target.status" || echo 1 >"$work/$target.status") &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  log="$work/$target/log"
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  if [[ "$(cat "$work/$target.status")" == 0 ]] && ! grep -qE "ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
    echo "fuzz-$target: ${runs:-0} executions in ${seconds} s, no failure"
  else
    failed=1
    echo "fuzz-$target: FAILED after ${runs:-?} executions"
    grep -E "fuzz check failed|ERROR:|SUMMARY|runtime error:" "$log" | head -20 || true
    mkdir -p "build-fuzz/artifacts/$target"
    cp -r "$work/$target/artifacts/." "build-fuzz/artifacts/$target/"
    echo "  the input is kept in build-fuzz/artifacts/$target/"
  fi
done
exit "$failed"
