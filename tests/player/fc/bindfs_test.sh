#!/usr/bin/env bash
# The unpacker's cases, and the player's first run and an update, on a data
# folder on a real FUSE file system (bindfs: no rename flags). Skipped (exit
# 77) where bindfs or /dev/fuse cannot be used.
#   bindfs_test.sh FC_TEST [PLAYER]
set -euo pipefail
fc_test=$1
player=${2:-}
skip() { echo "skipped: no FUSE ($*)"; exit 77; }
fail() { echo "FAIL (bindfs): $*" >&2; exit 1; }
command -v bindfs >/dev/null || skip "bindfs is not installed"
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "/dev/fuse is not usable"

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$work/src" "$mnt"
cleanup() {
  if mountpoint -q "$mnt"; then fusermount -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
bindfs --no-allow-other "$work/src" "$mnt" 2>"$work/bindfs.log" || skip "bindfs does not mount: $(head -1 "$work/bindfs.log")"
# Whether the mount is the kind of file system this test is about.
python3 - "$mnt" <<'PY' || fail "the bindfs mount accepts RENAME_EXCHANGE; the test would prove nothing"
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = os.path.join(sys.argv[1], "a"), os.path.join(sys.argv[1], "b")
open(a, "w").close(); open(b, "w").close()
r = libc.renameat2(-100, a.encode(), -100, b.encode(), 2)
os.remove(a); os.remove(b)
sys.exit(0 if r != 0 and ctypes.get_errno() == 22 else 1)
PY

TMPDIR=$mnt "$fc_test" --gtest_brief=1 || fail "the unpacker's cases"

if [ -n "$player" ]; then
  data=$mnt/player-data
  run() { timeout 120 "$player" --data "$data" --no-view --check "$@" 2>&1; }
  out=$(run) || fail "first run: $out"
  grep -qF 'GameManager.CreateNew(1030, ' <<<"$out" || fail "first run did not reach the entry point at 1030"
  grep -q '^1.0.0,1030' "$data/Version/Update.ver" || fail "first run: Update.ver not at 1030"
  # An update from 1010 to the newest.
  echo "1.0.0,1010" >"$data/Version/Update.ver"
  out=$(run) || fail "update run: $out"
  grep -qF '"client_event_id":"7"' <<<"$out" || fail "the update was not downloaded"
  grep -qF 'GameManager.CreateNew(1030, ' <<<"$out" || fail "the update did not reach the entry point at 1030"
  grep -q '^1.0.0,1030' "$data/Version/Update.ver" || fail "update: Update.ver not at 1030"
  [ ! -e "$data/Version/.fc-staging" ] || fail "the staging folder was left"
fi
echo "bindfs: the unpacker's cases and the player's first run and update passed"
