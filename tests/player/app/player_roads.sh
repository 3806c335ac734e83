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
fresh_keeps_user_files)
  # --fresh empties only a folder the player made; anything else is refused before any change.
  mkdir "$data/mine"
  echo keep >"$data/mine/notes.txt"
  echo keep >"$data/file"
  for target in "$data/mine" "$data/file"; do
    status=0
    out=$(timeout 60 "$player" --data "$target" --fresh --no-view 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "--fresh on $target: exit $status"
    [ "$(grep -c '' <<<"$out")" -eq 1 ] || fail "not one line: $out"
  done
  [ "$(cat "$data/mine/notes.txt")" = keep ] && [ "$(cat "$data/file")" = keep ] || fail "a user's file changed"
  # A user's file inside folders named as the player's, in a folder without the marker.
  for inner in Version/notes.txt Version/android/notes.txt Version/android/ui/notes.txt Update/sub/notes.txt \
    EngineGame/notes.txt EngineGame/CreateNew.jsonl/notes.txt Version/.fc-staging/notes.txt Version/.fc-staging/tree/notes.txt \
    .Version.unpacking-mine/Update.ver .Version.unpacking-1/android/notes.txt; do
    rm -rf "$data/look"
    mkdir -p "$data/look/$(dirname "$inner")"
    echo keep >"$data/look/$inner"
    echo '{}' >"$data/look/playerprefs.json"
    status=0
    out=$(timeout 60 "$player" --data "$data/look" --fresh --no-view 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "--fresh with $inner: exit $status"
    [ "$(cat "$data/look/$inner")" = keep ] || fail "--fresh removed $inner"
  done
  # A folder the player made: a bad option leaves it whole, --fresh empties it.
  made=$data/made
  timeout 120 "$player" --data "$made" --no-view --check >/dev/null 2>&1 || fail "first run failed"
  [ -f "$made/.dunmoss_player_data" ] || fail "no marker in the folder the player made"
  # The write check at start uses a name of its own, never a user's file.
  echo keep >"$made/.dunmoss_player_write_test"
  timeout 120 "$player" --data "$made" --no-view --check >/dev/null 2>&1 || fail "second run failed"
  [ "$(cat "$made/.dunmoss_player_write_test")" = keep ] || fail "the write check changed a user's file"
  [ "$(ls -A "$made" | grep -c write_check)" -eq 0 ] || fail "the write check left its file"
  if timeout 60 "$player" --data "$made" --fresh --input "x:esc" >/dev/null 2>&1; then fail "bad --input accepted"; fi
  [ -f "$made/Version/Update.ver" ] || fail "a bad option emptied the folder"
  out=$(timeout 120 "$player" --data "$made" --no-view --fresh --check 2>&1)
  has "$out" "$download_started"
  # Without the marker, downloaded resources cannot be told from a user's files: refused.
  rm "$made/.dunmoss_player_data"
  status=0
  out=$(timeout 60 "$player" --data "$made" --fresh --no-view 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "--fresh on resources without the marker: exit $status"
  has "$out" "Version/android/"
  [ -f "$made/Version/Update.ver" ] || fail "--fresh removed resources without the marker"
  # A folder of the player's own files only, made by hand, may be emptied.
  rm -rf "$made"
  mkdir -p "$made/Version/android/ui" "$made/Update" "$made/EngineGame"
  echo "1.0.0,1010" >"$made/Version/Update.ver"
  echo part >"$made/Update/res_1000_1030.zip"
  echo '{}' >"$made/playerprefs.json"
  echo '{}' >"$made/EngineGame/CreateNew.jsonl"
  out=$(timeout 120 "$player" --data "$made" --no-view --fresh --check 2>&1)
  has "$out" "$download_started"
  ;;
bad_values)
  # Each bad value: exit 2 and one line naming the option.
  while IFS='|' read -r args says; do
    status=0
    # shellcheck disable=SC2086
    out=$(timeout 60 "$player" --data "$data/d" --no-view $args 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "$args: exit $status: $out"
    has "$out" "$says"
    lacks "$out" "stod"
    [ "$(grep -c '' <<<"$out")" -eq 1 ] || fail "$args: not one line: $out"
  done <<'EOF2'
--seconds abc|--seconds: "abc" is not a number of seconds
--seconds 5x|--seconds: "5x"
--seconds -1|--seconds: "-1"
--seconds nan|--seconds: "nan"
--seconds 1e400|--seconds: "1e400"
--seconds 0|--seconds: "0"
--record-gif abc|--record-gif: "abc"
--record-gif 1e9|--record-gif: "1e9"
--linger -2|--linger: "-2"
--input 1e400:esc|--input: "1e400"
--input nan:esc|--input: "nan"
--input 3:jump|--input: "jump" is not a command
--network wifi|--network: "wifi"
--seconds|--seconds: a value must follow
--server not-a-url|--server: "not-a-url" is not an http or https URL
--server https://:443|--server: "https://:443"
--web --server https://127.0.0.1:9|"launcher.web_data_url"
--sdk-scenario /nonexistent/s.json|--sdk-scenario /nonexistent/s.json
EOF2
  [ ! -e "$data/d" ] || fail "a refused run made its data folder"
  ;;
bad_settings)
  s=$data/settings.json
  mkdir -p "$data/deep"
  while IFS='|' read -r text says; do
    printf '%s' "$text" >"$s"
    status=0
    out=$(timeout 60 "$player" --data "$data/d" --no-view --settings "$s" 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "$text: exit $status"
    has "$out" "$s"
    has "$out" "$says"
  done <<'EOF2'
[1]|not a JSON object
{"STR_CONF_URL": 5}|"STR_CONF_URL"
{"STR_UPDATE_URL": "cdn/Res"}|"STR_UPDATE_URL"
{"nimbra.endpoint_china": "http://api.example.cn"}|"nimbra.endpoint_china"
{"client_services.pref_cipher_key": "0123"}|"client_services.pref_cipher_key"
{"client_services.pref_cipher_iv": 1234567890123456}|"client_services.pref_cipher_iv"
{"net.max_redirects": "ten"}|"net.max_redirects"
{"game_code.ranges": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}|nested deeper
EOF2
  for f in "$data/missing.json" "$data/deep"; do
    if out=$(timeout 60 "$player" --data "$data/d" --settings "$f" 2>&1); then fail "$f accepted"; fi
    has "$out" "settings file $f"
  done
  # With --server the named files must be there.
  echo '{"net.ca_bundle": "/nonexistent/ca.pem"}' >"$s"
  status=0
  out=$(timeout 60 "$player" --data "$data/d" --server https://127.0.0.1:9 --settings "$s" 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "missing CA bundle: exit $status"
  has "$out" '"net.ca_bundle"'
  # An unknown key is a warning, and the run goes on.
  echo '{"STR_UPDATE_UR": "https://x.example/Res"}' >"$s"
  out=$(run --settings "$s" --check)
  has "$out" 'warning: settings file '"$s"': unknown key "STR_UPDATE_UR"'
  has "$out" "$entry"
  ;;
server_defaults)
  # Without server settings, --server gives the packaging tool's layout under its URL.
  out=$(run --server https://127.0.0.1:9/ --seconds 3)
  has "$out" "https://127.0.0.1:9/clientCfg/700vivo"
  lacks "$out" "no app package is set"
  ;;
quiet_success)
  out=$(run --check)
  lacks "$out" "[error]"
  has "$out" 'Could not load the game resources.\nPlease check your network'
  # No idle second after the entry point: the run ends within a few frames of it.
  line=$(grep '^engine time: ' <<<"$out") || fail "no engine time"
  awk '{ exit !($10 - $6 < 0.2) }' <<<"$line" || fail "ran on after the entry point: $line"
  out=$(run --check --linger 0.5)
  line=$(grep '^engine time: ' <<<"$out")
  awk '{ exit !($10 - $6 >= 0.45) }' <<<"$line" || fail "--linger did not linger: $line"
  # A data folder that cannot be written says so at the end.
  echo x >"$data/plain"
  out=$(timeout 120 "$player" --data "$data/plain/sub" --no-view --seconds 5 2>&1 || true)
  has "$out" "data folder: cannot create $data/plain/sub"
  ;;
view_shows_stages)
  out=$(timeout 120 "$player" --data "$data" --check 2>&1)
  has "$out" 'Logo1  renderer  a=1.00  sprite=splash_publisher_logo'
  has "$out" 'Logo2  renderer  a=0.'
  has "$out" 'UI Root/LoadingTip  label  a=1.00  "Downloading update... 100.0%"'
  has "$out" 'UI Root/LoadingTip  label  a=1.00  "Unpacking resources, please wait..."'
  ;;
record_gif)
  run --check >/dev/null
  start=$(date +%s)
  out=$(run --record-gif 0.01)
  has "$out" "GIF capture: nothing recorded"
  [ $(($(date +%s) - start)) -lt 30 ] || fail "a capture shorter than one frame waited"
  out=$(run --record-gif 0.5)
  has "$out" "GIF capture: $data/GifCapture-"
  ;;
*)
  fail "unknown road"
  ;;
esac
echo "ok ($road)"
