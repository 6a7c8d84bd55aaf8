#!/usr/bin/env bash
# Builds the optimised build and the Debian package qx_VERSION_ARCH.deb from
# it, in build/; install it with: sudo apt install ./build/qx_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
(cd build && cpack --config CPackConfig.cmake)
