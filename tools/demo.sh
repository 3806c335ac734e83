#!/usr/bin/env bash
# Installs what the build needs, builds the desktop player and runs its whole flow
# on the embedded default (a loopback content server with the sample game).
# Options are the player's (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bash tools/install.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j"$JOBS" --target dunmoss_player
exec "$BUILD_DIR/player/app/dunmoss_player" "$@"
