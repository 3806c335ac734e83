#!/usr/bin/env bash
# Installs what the build needs, builds the desktop player and runs its whole flow
# on the embedded default (a loopback content server with the sample game).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DDUNMOSS_TESTS=OFF -DDUNMOSS_BENCH=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)" --target dunmoss_player
exec "$BUILD_DIR/player/dunmoss_player" "$@"
