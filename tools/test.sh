#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build (its long runs,
# label "long", started first in the background, because they wait on the
# link's timing far more than they use the processors), then the fuzz targets
# for a bounded time, then every other test again under AddressSanitizer and
# UndefinedBehaviorSanitizer. The long runs' summary is told before the
# sanitizer pass, whose summary comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)

cmake --preset release
cmake --build --preset release -j "$jobs"

long_log=$(mktemp)
setsid ctest --preset long -j "$jobs" >"$long_log" 2>&1 &
long_pid=$!
trap 'kill -- -"$long_pid" 2>/dev/null || true; rm -f "$long_log"' EXIT

ctest --preset quick -j "$jobs"

tools/fuzz.sh  # every fuzz target for FUZZ_SECONDS (default 60) under the sanitizers

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"

long_status=0
wait "$long_pid" || long_status=$?
echo "---- the long runs of the optimised build"
cat "$long_log"
[ "$long_status" -eq 0 ] || exit "$long_status"

ctest --preset sanitize -j "$jobs"
