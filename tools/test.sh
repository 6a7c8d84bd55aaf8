#!/usr/bin/env bash
# Builds everything and runs every test: once in an optimised build, then the
# fuzz targets for a bounded time, then every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

tools/fuzz.sh  # every fuzz target for FUZZ_SECONDS (default 60) under the sanitizers

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
