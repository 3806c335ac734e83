#!/usr/bin/env bash
# Runs the README's own-server example exactly as written there, on a free port
# and in a folder of its own instead of 8443 and /tmp/team. Exits non-zero when
# a step fails (the player's --check, or no package in nginx's access log).
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$JOBS" --target dunmoss_player dunmoss_pack sample_game sample_game_v2 fc >/dev/null

# The indented lines between the two markers.
script=$(sed -n '/<!-- own-server example: begin -->/,/<!-- own-server example: end -->/p' README.md |
  sed -n 's/^    //p')
[ -n "$script" ] || { echo "readme-example: no example between the markers in README.md" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dunmoss-readme-XXXXXX")
chmod 755 "$WORK"
PORT=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then PORT=$candidate; break; fi
done
[ -n "$PORT" ] || { echo "readme-example: no free port" >&2; exit 1; }
cleanup() {
  if [ -f "$WORK/team/nginx/nginx.pid" ]; then bash tools/serve-content.sh --stop "$WORK/team/nginx" || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

script=${script//8443/$PORT}
script=${script//\/tmp\/team/$WORK/team}
echo "readme-example: running the README's own-server example on port $PORT in $WORK/team"
bash -euo pipefail -c "$script"
echo "readme-example: the README's own-server example passed"
