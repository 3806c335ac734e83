#!/usr/bin/env bash
# Builds and runs the package benchmarks, then prints their ratios:
#   launcher_download_bench  the player's download step against curl on the same
#                            loopback HTTPS server, and the player's peak memory
#                            with a large and a 1 MiB package;
#   fc_unpack_bench          the stand-in unpacker against bsdtar on the same package;
#   net_download_bench       the HTTP client alone (to a file, discarded, frame-capped).
# Every figure comes from one run of this script; nothing here passes or fails.
# BUILD_DIR (default build), MIB (default 256) and ROUNDS (default 5) may be set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
BUILD_DIR=${BUILD_DIR:-build}
MIB=${MIB:-256}
ROUNDS=${ROUNDS:-5}
cmake -S . -B "$BUILD_DIR" -DDUNMOSS_BENCH=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target launcher_download_bench fc_unpack_bench net_download_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
run() {
  echo "== $*"
  "$@" </dev/null | tee -a "$out"
  echo
}
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
run "$BUILD_DIR/bench/launcher/launcher_download_bench" --mib "$MIB" --rounds "$ROUNDS"
run "$BUILD_DIR/bench/launcher/fc_unpack_bench" --mib "$MIB" --rounds "$ROUNDS"
run "$BUILD_DIR/bench/net/net_download_bench" "$MIB"

echo "== Summary"
grep -E '^(package download|unpack,|  ratio|player peak|  difference)' "$out"

# The wrap list: a frame's cost against the item count, and whether every list
# moved as far as the smallest (its own exit status says; the figures stand anyway).
cmake --build "$BUILD_DIR" -j"$(nproc)" --target wrap_list_bench >/dev/null
echo
echo "== $BUILD_DIR/bench/ui_widgets/wrap_list_bench"
"$BUILD_DIR/bench/ui_widgets/wrap_list_bench" </dev/null || echo "wrap list: a check failed (above)"
