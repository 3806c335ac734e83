#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
# BUILD_DIR and CMAKE_ARGS may be set to build a variant (CI uses them for the sanitizer build).
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bash tools/install.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DDUNMOSS_TESTS=ON ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$JOBS"
ctest --test-dir "$BUILD_DIR" -j"$JOBS" --output-on-failure
