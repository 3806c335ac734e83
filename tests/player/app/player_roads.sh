#!/usr/bin/env bash
# One road of the desktop player, checked on what it prints.
set -euo pipefail
player=$1
road=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The C locale, as a fresh machine's shell may have: package names are UTF-8 all the same.
run() { LANG=C LC_ALL=C timeout 120 "$player" --data "$data" --no-view "$@" 2>&1; }
fail() { echo "FAIL ($road): $*" >&2; exit 1; }
has() { grep -qF -- "$2" <<<"$1" || fail "missing: $2"; }
lacks() { ! grep -qF -- "$2" <<<"$1" || fail "unexpected: $2"; }

download_started='"client_event_id":"7"'
entry='GameManager.CreateNew(1030, 705'

case "$road" in
first_and_second_run)
  out=$(run --check)
  has "$out" "$download_started"
  has "$out" "$entry"
  has "$out" "[NimbraSDK] finished to setup"
  grep -q '^1.0.0,1030' "$data/Version/Update.ver" || fail "Update.ver not at 1030"
  for f in "lang/中文.txt" "lang/العربية.txt" "ui/表情 😀🎮.txt"; do
    [[ -f "$data/Version/android/$f" ]] || fail "not installed: $f"
  done
  # The second start finds its resources up to date and goes straight to the hand-off.
  out=$(run --check)
  lacks "$out" "$download_started"
  has "$out" "$entry"
  ;;
carrier_with_yes)
  out=$(run --network carrier --yes --check)
  has "$out" 'Player input "yes" (--yes)'
  has "$out" "$download_started"
  has "$out" "$entry"
  ;;
carrier_waits_for_answer)
  # Without an answer the size question stays up and the game is not started.
  if out=$(run --network carrier --check --seconds 6); then fail "the check passed without an answer"; fi
  lacks "$out" "$download_started"
  has "$out" "game entry point called: no"
  ;;
back_key_quit)
  # Escape shows the quit question, Escape closes it, Escape again and Yes quits.
  out=$(timeout 120 "$player" --data "$data" --input "3:esc,3.6:esc,4.2:esc,4.8:yes" --seconds 10 2>&1)
  has "$out" 'UI Root/Tip/lblTip  label  a=1.00  "Do you want to quit the game?"'
  has "$out" "Application.Quit"
  has "$out" "quit requested: yes"
  ;;
damaged_game_code)
  # A wrong descrambler key damages the game code: the loader refuses it, the
  # player ends normally (or refuses the setting at start), never by a signal.
  echo '{"game_code.key": 7}' >"$data/settings.json"
  status=0
  out=$(run --settings "$data/settings.json" --check --seconds 8) || status=$?
  (( status > 0 && status < 124 )) || fail "exit status $status"
  if (( status != 2 )); then
    has "$out" "code module: damaged image"
    has "$out" "game entry point called: no"
  fi
  ;;
web_player)
  out=$(run --web --check)
  has "$out" "$entry"
  ;;
*)
  fail "unknown road"
  ;;
esac
echo "ok ($road)"
