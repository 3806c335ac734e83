#!/usr/bin/env bash
# Builds and runs the package benchmarks at each size, then prints their ratios:
#   launcher_download_bench  the player's download step against curl on the same
#                            loopback HTTPS server, the player's peak memory with a
#                            large and a 1 MiB package, and the player's whole first
#                            run against curl then bsdtar;
#   fc_unpack_bench          the stand-in unpacker against bsdtar on the same package;
#                            once (--files), a 2-entry package into a 60,000-file
#                            installed tree against into an empty folder, and
#                            20,000 files of 4 KiB against bsdtar;
#   net_download_bench       the HTTP client alone against curl (to a file, discarded)
#                            and frames alone (no reference).
# Every figure comes from one run of this script: medians with min and max over
# the rounds; nothing here passes or fails.
# BUILD_DIR (default build), SIZES in MiB (default "256 1024") and ROUNDS
# (default 5) may be set. A 1 GiB size needs about 6 GiB free in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install.sh
BUILD_DIR=${BUILD_DIR:-build}
SIZES=${SIZES:-256 1024}
ROUNDS=${ROUNDS:-5}
cmake -S . -B "$BUILD_DIR" -DDUNMOSS_BENCH=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j8 --target launcher_download_bench fc_unpack_bench net_download_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
run() {
  echo "== $*"
  "$@" </dev/null | tee -a "$out"
  echo
}
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg), $(df -h --output=avail "${TMPDIR:-/tmp}" | tail -1 | tr -d ' ') free"
run "$BUILD_DIR/bench/launcher/fc_unpack_bench" --files --rounds "$ROUNDS"
for mib in $SIZES; do
  run "$BUILD_DIR/bench/launcher/launcher_download_bench" --mib "$mib" --rounds "$ROUNDS"
  run "$BUILD_DIR/bench/launcher/fc_unpack_bench" --mib "$mib" --rounds "$ROUNDS"
  run "$BUILD_DIR/bench/net/net_download_bench" --mib "$mib" --rounds "$ROUNDS"
done

echo "== Summary (median, min and max over $ROUNDS rounds)"
grep -E '^summary ' "$out" | sed 's/^summary //'

# The wrap list: a frame's cost against the item count, and whether every list
# moved as far as the smallest (its own exit status says; the figures stand anyway).
cmake --build "$BUILD_DIR" -j8 --target wrap_list_bench >/dev/null
echo
echo "== $BUILD_DIR/bench/ui_widgets/wrap_list_bench"
"$BUILD_DIR/bench/ui_widgets/wrap_list_bench" </dev/null || echo "wrap list: a check failed (above)"
