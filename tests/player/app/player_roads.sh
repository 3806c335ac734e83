#!/usr/bin/env bash
# One road of the desktop player, checked on what it prints.
set -euo pipefail
player=$1
road=$2
content_server=${3:-}
data=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

# The C locale, as a fresh machine's shell may have: package names are UTF-8 all the same.
run() { LANG=C LC_ALL=C timeout 120 "$player" --data "$data" --no-view "$@" 2>&1; }
fail() { echo "FAIL ($road): $*" >&2; exit 1; }
has() { grep -qF -- "$2" <<<"$1" || fail "missing: $2"; }
lacks() { ! grep -qF -- "$2" <<<"$1" || fail "unexpected: $2"; }

download_started='"client_event_id":"7"'

# Serves the sample content over HTTPS on loopback with a client configuration
# for 700vivo whose "cfg" takes the given JSON members; sets base and writes $data/s.json.
serve_config() {
  cp -r "$(dirname "$player")/../../sample_content/server" "$data/srv"
  cat >"$data/srv/clientCfg/700vivo" <<EOF3
{"code": 0, "ip": "127.0.0.1", "cfg": {$1}}
EOF3
  "$content_server" --root "$data/srv" >"$data/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do grep -q '^ca ' "$data/server.out" && break; sleep 0.05; done
  base=$(sed -n 's/^url //p' "$data/server.out")
  [ -n "$base" ] || fail "the content server did not start: $(cat "$data/server.out")"
  printf '{"net.ca_bundle": "%s"}' "$(sed -n 's/^ca //p' "$data/server.out")" >"$data/s.json"
}
# The launcher's date format, local time, seconds from now.
when() { date -d "@$(($(date +%s) + $1))" '+%Y/%m/%d %H:%M:%S'; }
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
net_cause_lines)
  # Every failed attempt says why in one warning line: a refused port, a wrong
  # path (404), a certificate the player does not trust.
  out=$(run --server https://127.0.0.1:9 --check || true)
  has "$out" "[warning] HTTP GET https://127.0.0.1:9/clientCfg/700vivo failed: "
  has "$out" "Couldn't connect to server"
  serve_config '"IsMaintain": "0"'
  out=$(run --server "$base/wrong" --settings "$data/s.json" --check || true)
  has "$out" "[warning] HTTP GET $base/wrong/clientCfg/700vivo failed: 404 Not Found"
  echo '{}' >"$data/none.json"
  out=$(run --server "$base" --settings "$data/none.json" --check || true)
  has "$out" "[warning] HTTP GET $base/clientCfg/700vivo failed: SSL certificate problem: "
  # The launcher's own line stays as it was.
  has "$out" "[error] LoadConf Error URL $base/clientCfg/700vivo"
  ;;
check_ends_on_question)
  # --check ends a run that waits on a question nobody answers, well before --seconds.
  while IFS='|' read -r args says; do
    start=$(date +%s)
    status=0
    # shellcheck disable=SC2086
    out=$(run --check $args) || status=$?
    [ "$status" -eq 1 ] || fail "$args: exit $status"
    [ $(($(date +%s) - start)) -lt 10 ] || fail "$args: waited $(($(date +%s) - start)) s"
    has "$out" "check failed: the launcher waits on a question that no --input command answers: \"$says"
  done <<'EOF2'
--server https://127.0.0.1:9|Could not load the game configuration.\nPlease check your network and try again."
--network carrier|An update of 
EOF2
  # A command still to come keeps the run going.
  out=$(run --check --network carrier --input 7:yes)
  has "$out" "$entry"
  # A windowless stop quotes the last error line.
  echo '{"game_code.key": 7}' >"$data/k.json"
  start=$(date +%s)
  status=0
  out=$(run --settings "$data/k.json" --check) || status=$?
  if [ "$status" -ne 2 ]; then
    [ "$status" -eq 1 ] || fail "damaged code: exit $status"
    [ $(($(date +%s) - start)) -lt 10 ] || fail "damaged code: waited"
    has "$out" 'check failed: the launcher stopped without a window; the last error: "'
  fi
  # Without --check the run goes on to --seconds.
  start=$(date +%s)
  run --server https://127.0.0.1:9 --seconds 5 >/dev/null || true
  [ $(($(date +%s) - start)) -ge 5 ] || fail "ended early without --check"
  ;;
bad_option_files)
  # Each bad option file or name: exit 2, one line naming the option, and the
  # data folder of an earlier run left whole, also with --fresh.
  f=$data/files
  mkdir "$f"
  printf 'not json' >"$f/x.txt"
  printf '[1]' >"$f/arr.json"
  d=$data/d
  timeout 120 "$player" --data "$d" --no-view --check >/dev/null 2>&1 || fail "first run failed"
  before=$(cd "$d" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  while IFS='|' read -r args says; do
    printf '%s' "${args#*@}" >"$f/sc.json"
    args=${args%%@*}
    status=0
    # shellcheck disable=SC2086
    out=$(LANG=C timeout 60 "$player" --data "$d" --no-view --fresh $args 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "$args: exit $status: $out"
    has "$out" "$says"
    [ "$(grep -c '' <<<"$out")" -eq 1 ] || fail "$args: not one line: $out"
    [ "$(cd "$d" && find . -type f -print0 | sort -z | xargs -0 md5sum)" = "$before" ] || fail "$args changed the data folder"
  done <<EOF2
--sdk-scenario $f/x.txt@|--sdk-scenario $f/x.txt: not JSON
--sdk-scenario $f/arr.json@|--sdk-scenario $f/arr.json: not a JSON object
--sdk-scenario $f/sc.json@{"answers": {"Setup": {"delayFrames": "2"}}}|"answers"."Setup"."delayFrames" is a text, not an integer
--sdk-scenario $f/sc.json@{"answers": {"Login": [{"succeed": 1}]}}|"answers"."Login"[0]."succeed" is an integer, not true or false
--sdk-scenario $f/sc.json@{"features": {"QUIT": "no"}}|"features"."QUIT" is a text
--sdk-scenario $f/sc.json@{"distro": 5}|"distro" is an integer, not a text or null
--sdk-scenario /nonexistent/s.json@|--sdk-scenario /nonexistent/s.json: no such file
--plugin-scenario $f/x.txt@|--plugin-scenario $f/x.txt: not JSON
--plugin-scenario /nonexistent/p.json@|--plugin-scenario /nonexistent/p.json: no such file
--plugin-scenario $f/sc.json@{"platform": "700"}|"platform" is a text, not an integer or null
--plugin-scenario $f/sc.json@{"platform": 1e12}|"platform" is a number with a fraction
--plugin-scenario $f/sc.json@{"platform": 99999999999}|"platform" is an integer out of range
--plugin-scenario $f/sc.json@{"notch": {"fit": "yes"}}|"notch"."fit" is a text, not true or false
--plugin-scenario $f/sc.json@{"answers": {"InitSDK": [{"message": 3}]}}|"answers"."InitSDK"[0]."message"
--assets /nonexistent/assets@|--assets /nonexistent/assets: no such folder
--language Klingon@|--language: "Klingon" is not a system language name of the engine; one of Afrikaans, Arabic,
--language zh-CN@|ChineseSimplified, ChineseTraditional
--language chinesesimplified@|--language: "chinesesimplified"
--record-gif 0@|--record-gif: "0" is no time to record
EOF2
  # Valid scenarios and names, as the simulators' formats allow them, run; an unknown key is a warning.
  while IFS='|' read -r args; do
    printf '%s' "${args#*@}" >"$f/sc.json"
    args=${args%%@*}
    # shellcheck disable=SC2086
    out=$(run --check $args) || fail "$args refused: $out"
  done <<EOF2
--sdk-scenario $f/sc.json@{"answers": {"Setup": [{"delayFrames": 2, "result": {}}], "KickOut": null}, "features": {"0": false}, "parameters": {"thinking_data_app_id": "a"}, "userId": null, "throws": {}}
--plugin-scenario $f/sc.json@{"platform": 700, "sdkInt": null, "filesDir": null, "notch": {"fit": true, "width": 10, "height": 0}, "answers": {}}
--language ChineseSimplified@
--language Arabic@
--language Dutch@
--language Unknown@
EOF2
  printf '{"distro": "vivo", "featurs": {}}' >"$f/sc.json"
  out=$(run --check --sdk-scenario "$f/sc.json")
  has "$out" "warning: --sdk-scenario $f/sc.json: unknown key \"featurs\" (ignored)"
  has "$out" "$entry"
  ;;
view_changes_only)
  # During the maintenance countdown a block lists only the countdown line.
  serve_config "\"IsMaintain\": \"1\", \"MaintainContent\": \"Down for a patch.\", \"MaintainStart\": \"$(when -3600)\", \"MaintainEnd\": \"$(when 3000)\""
  out=$(timeout 60 "$player" --data "$data/d" --server "$base" --settings "$data/s.json" --seconds 10 2>/dev/null)
  has "$out" 'lblMaintainContent  label  a=1.00  "Down for a patch."'
  # The blocks after the window came up: each one line, the countdown.
  blocks=$(awk '/lblMaintainContent/ {up = 1} /^== / {up = 0} up && /^---- / {n++} up && NF && !/^---- / && n > 1 {print n ": " $0}' <<<"$out")
  [ "$(grep -c 'lblMaintainTime' <<<"$blocks")" -ge 3 ] || fail "no countdown blocks: $blocks"
  if grep -v 'lblMaintainTime' <<<"$blocks" | grep -q .; then fail "more than the countdown: $blocks"; fi
  # No block is empty.
  awk '/^---- / { if (h) exit 1; h = 1; next } NF { h = 0 }' <<<"$(sed -n '/^---- /,/^$/p' <<<"$out")" ||
    fail "an empty block"
  # The hand-off has its own line with the entry point's arguments.
  out=$(timeout 120 "$player" --data "$data/e" --check 2>/dev/null)
  grep -q '^---- hand-off (t=[0-9]* ms) .*GameManager.CreateNew(1030, 705' <<<"$out" || fail "no hand-off line"
  ;;
ok_presses_gate_button)
  # "ok" presses the login notice's one button; the run then reaches the game.
  serve_config "\"IsLoginBox\": \"1\", \"LoginBoxContent\": \"Welcome back.\", \"LoginBoxStart\": \"$(when -3600)\", \"LoginBoxEnd\": \"$(when 3600)\""
  out=$(timeout 120 "$player" --data "$data/d" --server "$base" --settings "$data/s.json" --input "4:ok" --check 2>&1)
  has "$out" 'UI Root/LoginBox/Scroll/lblLoginBoxContent  label  a=1.00  "Welcome back."'
  lacks "$out" '"ok" (nothing to act on)'
  has "$out" "$entry"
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
