#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build (its long runs,
# label "long", started first in the background, because they wait on the
# link's timing far more than they use the processors), then the fuzz targets
# for a bounded time, then every other test again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Every stage runs even when one before it
# failed, so that one run tells everything; the end is a summary of the
# stages and a last line "N passed, M failed" of the tests of all stages
# (a stage that failed without running tests counts as one failure). The
# status is non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

log_dir=$(mktemp -d)
long_pid=""
trap '[ -n "$long_pid" ] && kill -- -"$long_pid" 2>/dev/null; rm -rf "$log_dir"' EXIT

stages=()
any_failed=0
tests_passed=0
tests_failed=0

# The tests a ctest log counts, added to the totals; false when it has no
# summary.
count_tests() {
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  [ -n "$line" ] || return 1
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  tests_passed=$((tests_passed + total - failed))
  tests_failed=$((tests_failed + failed))
}

# A stage's end: its line in the summary; a ctest stage's log counted.
stage_done() {
  local name=$1 status=$2 seconds=$3 log=${4:-}
  local verdict=passed
  if [ "$status" -ne 0 ]; then
    verdict=failed
    any_failed=1
  fi
  if [ -n "$log" ] && count_tests "$log"; then
    :
  elif [ "$status" -ne 0 ]; then
    tests_failed=$((tests_failed + 1))
  fi
  stages+=("$(printf '%-7s %-34s %6d s' "$verdict" "$name" "$seconds")")
}

# Runs a stage: its name, then the command.
stage() {
  local name=$1
  shift
  echo "---- $name"
  local started=$SECONDS status=0
  "$@" || status=$?
  stage_done "$name" "$status" $((SECONDS - started))
}

# Runs a ctest stage, its output shown and kept for the count.
ctest_stage() {
  local name=$1
  shift
  echo "---- $name"
  local started=$SECONDS log="$log_dir/$name.log"
  ctest "$@" 2>&1 | tee "$log"
  stage_done "$name" "${PIPESTATUS[0]}" $((SECONDS - started)) "$log"
}

stage "dependencies" tools/install-deps.sh
stage "optimised build" bash -c "cmake --preset release && cmake --build --preset release -j $jobs"

long_started=$SECONDS
setsid ctest --preset long -j "$jobs" >"$log_dir/long.log" 2>&1 &
long_pid=$!

ctest_stage "quick tests" --preset quick -j "$jobs"
stage "fuzz targets" tools/fuzz.sh  # every fuzz target for FUZZ_SECONDS (default 60) under the sanitizers
stage "sanitizer build" bash -c "cmake --preset sanitize && cmake --build --preset sanitize -j $jobs"

long_status=0
wait "$long_pid" || long_status=$?
long_pid=""
echo "---- long runs of the optimised build"
cat "$log_dir/long.log"
# No long run at all is no failure.
grep -q "No tests were found" "$log_dir/long.log" && long_status=0
stage_done "long runs" "$long_status" $((SECONDS - long_started)) "$log_dir/long.log"

ctest_stage "sanitizer tests" --preset sanitize -j "$jobs"

echo "---- stages"
printf '%s\n' "${stages[@]}"
echo "$tests_passed passed, $tests_failed failed"
exit "$any_failed"
