#!/usr/bin/env bash
# The whole flow once against nginx: nginx serves the sample content over HTTPS
# on 127.0.0.1 (a free port, a CA and a server certificate made here), and the
# player runs from start to the game's entry point against it.
# Exits non-zero when the player's check fails.
# BUILD_DIR (default build) names the build folder; run tools/install.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac

NGINX=$(command -v nginx || true)
[ -z "$NGINX" ] && [ -x /usr/sbin/nginx ] && NGINX=/usr/sbin/nginx
if [ -z "$NGINX" ]; then
  echo "ci-nginx: nginx is not installed (tools/install.sh installs nginx-light)" >&2
  exit 1
fi

# What the flow needs from the build.
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target dunmoss_player dunmoss_pack sample_game sample_game_v2 fc >/dev/null

# The first built file of that name (the layout of the build folder may move).
locate() {
  local f
  for f in "$@"; do
    if [ -f "$BUILD_DIR/$f" ]; then echo "$BUILD_DIR/$f"; return; fi
  done
  f=$(find "$BUILD_DIR" -path '*/CMakeFiles' -prune -o -type f -name "$(basename "$1")" -print | head -n 1)
  [ -n "$f" ] || { echo "ci-nginx: $(basename "$1") not found under $BUILD_DIR" >&2; exit 1; }
  echo "$f"
}
PLAYER=$(locate player/app/dunmoss_player player/dunmoss_player)
PACK=$(locate samples/dunmoss_pack)
MODULE=$(locate samples/libEngineGame.so)
MODULE_UPDATE=$(locate samples/libEngineGame_v2.so)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dunmoss-ci-nginx-XXXXXX")
NGINX_PID=""
cleanup() {
  if [ -n "$NGINX_PID" ] && kill -0 "$NGINX_PID" 2>/dev/null; then
    kill "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# nginx's workers drop root: the content must be readable to them. The keys
# stay in a folder of their own that only the master reads, at start.
chmod 755 "$WORK"
mkdir -m 700 "$WORK/tls"
mkdir -p "$WORK/nginx/logs" "$WORK/nginx/tmp" "$WORK/content"

# A CA and a server certificate signed by it, for 127.0.0.1 and localhost.
TLS=$WORK/tls
openssl req -x509 -new -newkey rsa:2048 -nodes -sha256 -days 2 \
  -keyout "$TLS/ca.key" -out "$TLS/ca.pem" -subj "/CN=Dunmoss CI nginx test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -sha256 \
  -keyout "$TLS/server.key" -out "$TLS/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
cat >"$TLS/server.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
openssl x509 -req -sha256 -days 2 -in "$TLS/server.csr" -CA "$TLS/ca.pem" -CAkey "$TLS/ca.key" \
  -CAcreateserial -extfile "$TLS/server.ext" -out "$TLS/server.pem" 2>/dev/null
cp "$TLS/ca.pem" "$WORK/ca.pem"
chmod 644 "$WORK/ca.pem"

CONTENT=$WORK/content
write_conf() {
  cat >"$WORK/nginx/nginx.conf" <<EOF
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log $WORK/nginx/logs/access.log;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  types {
    application/json json;
    text/plain txt ver;
    application/xml xml;
    application/zip zip apk;
  }
  default_type application/octet-stream;
  sendfile on;
  server {
    listen 127.0.0.1:$1 ssl;
    ssl_certificate $TLS/server.pem;
    ssl_certificate_key $TLS/server.key;
    root $CONTENT/server;
    # Client configurations have no extension; they are JSON.
    location /clientCfg/ { default_type application/json; }
  }
}
EOF
}

# A free port: one that nothing answers on and that nginx then binds.
PORT=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then continue; fi
  write_conf "$candidate"
  : >"$WORK/nginx/logs/error.log"
  "$NGINX" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/logs/error.log" \
    -g 'daemon off;' </dev/null >"$WORK/nginx/logs/stdout.log" 2>&1 &
  NGINX_PID=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$NGINX_PID" 2>/dev/null; then break; fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then PORT=$candidate; break; fi
    sleep 0.1
  done
  [ -n "$PORT" ] && break
  if kill -0 "$NGINX_PID" 2>/dev/null; then kill "$NGINX_PID" 2>/dev/null || true; fi
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=""
  if ! grep -q "Address already in use" "$WORK/nginx/logs/error.log" "$WORK/nginx/logs/stdout.log"; then
    echo "ci-nginx: nginx did not start:" >&2
    cat "$WORK/nginx/logs/stdout.log" "$WORK/nginx/logs/error.log" >&2
    exit 1
  fi
done
if [ -z "$PORT" ]; then
  echo "ci-nginx: no free port found for nginx" >&2
  exit 1
fi
BASE="https://127.0.0.1:$PORT"
echo "ci-nginx: $("$NGINX" -v 2>&1) serving $CONTENT/server at $BASE"

# The sample content, naming this server.
"$PACK" build --source "$ROOT/samples/content" --module "$MODULE" --module-update "$MODULE_UPDATE" \
  --out "$CONTENT" --base-url "$BASE"
chmod -R a+rX "$CONTENT"

# nginx answers over TLS with the certificate made above.
curl -fsS --cacert "$WORK/ca.pem" -o /dev/null "$BASE/clientCfg/700vivo"

# The player's settings: the CA, the server addresses and the app package.
cat >"$WORK/settings.json" <<EOF
{
  "net.ca_bundle": "$WORK/ca.pem",
  "STR_CONF_URL": "$BASE/clientCfg/{0}",
  "STR_CONFCHANNEL_URL": "$BASE/clientCfg/{0}{1}",
  "STR_UPDATE_URL": "$BASE/Res",
  "STR_WEBGLCDN_URL": "$BASE/StreamingAssets",
  "packaged.app_package": "$CONTENT/app/base.apk"
}
EOF

mkdir "$WORK/data"
status=0
"$PLAYER" --server "$BASE" --settings "$WORK/settings.json" --data "$WORK/data" \
  --check --quiet --no-view >"$WORK/player.log" 2>&1 || status=$?
sed -n '/^== Result/,$p' "$WORK/player.log"
if [ "$status" -ne 0 ]; then
  echo "ci-nginx: the player's check failed (exit $status); the end of its output:" >&2
  tail -n 40 "$WORK/player.log" >&2
  echo "ci-nginx: nginx's log:" >&2
  tail -n 20 "$WORK/nginx/logs/access.log" "$WORK/nginx/logs/error.log" >&2 || true
  exit 1
fi
# The package came from nginx.
if ! grep -qE '"GET /Res/[^ ]+\.zip HTTP/[0-9.]+" 200 ' "$WORK/nginx/logs/access.log"; then
  echo "ci-nginx: nginx served no package; its access log:" >&2
  cat "$WORK/nginx/logs/access.log" >&2
  exit 1
fi
echo "ci-nginx: the whole flow reached the game's entry point against nginx ($(grep -c '' "$WORK/nginx/logs/access.log") requests)"
