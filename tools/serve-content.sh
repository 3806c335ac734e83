#!/usr/bin/env bash
# Serves a content folder (the packaging tool's OUT/server) over HTTPS with nginx
# on 127.0.0.1:PORT, for runs of the player against a server of your own:
#   bash tools/serve-content.sh PORT CONTENT_DIR WORK_DIR    starts nginx, returns once it answers
#   bash tools/serve-content.sh --stop WORK_DIR              stops it
# WORK_DIR gets a test CA (tls/ca.pem, give it to the player as "net.ca_bundle"),
# a server certificate signed by it for IP 127.0.0.1 and localhost, nginx.conf,
# and nginx's logs (logs/access.log). An existing CA and certificate are kept. The
# content is made readable to all, since nginx's workers drop root.
set -euo pipefail

die() { echo "serve-content: $*" >&2; exit 1; }

if [ "${1:-}" = "--stop" ]; then
  [ $# -eq 2 ] || die "usage: serve-content.sh --stop WORK_DIR"
  pidfile=$2/nginx.pid
  [ -f "$pidfile" ] || die "no nginx.pid in $2"
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
  die "nginx ($pid) did not stop"
fi

[ $# -eq 3 ] || die "usage: serve-content.sh PORT CONTENT_DIR WORK_DIR (or --stop WORK_DIR)"
PORT=$1
[[ "$PORT" =~ ^[0-9]+$ ]] && [ "$PORT" -ge 1 ] && [ "$PORT" -le 65535 ] || die "port \"$PORT\" is not 1 to 65535"
[ -d "$2" ] || die "content folder $2 does not exist (dunmoss_pack build --out DIR writes DIR/server)"
[ -d "$2/clientCfg" ] || die "$2 has no clientCfg folder: give the packaging tool's OUT/server"
CONTENT=$(cd "$2" && pwd)
mkdir -p "$3"
WORK=$(cd "$3" && pwd)

NGINX=$(command -v nginx || true)
[ -z "$NGINX" ] && [ -x /usr/sbin/nginx ] && NGINX=/usr/sbin/nginx
[ -n "$NGINX" ] || die "nginx is not installed (tools/install.sh installs nginx-light)"
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then die "something already answers on 127.0.0.1:$PORT"; fi

# nginx's workers drop root: the content must be readable to them; the keys stay
# in a folder that only the master reads, at start.
chmod -R a+rX "$CONTENT"
chmod 755 "$WORK"
mkdir -p "$WORK/logs" "$WORK/tmp"
TLS=$WORK/tls
if [ ! -f "$TLS/server.pem" ]; then
  mkdir -p -m 700 "$TLS"
  openssl req -x509 -new -newkey rsa:2048 -nodes -sha256 -days 30 \
    -keyout "$TLS/ca.key" -out "$TLS/ca.pem" -subj "/CN=Dunmoss test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -new -newkey rsa:2048 -nodes -sha256 \
    -keyout "$TLS/server.key" -out "$TLS/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
    "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" >"$TLS/server.ext"
  openssl x509 -req -sha256 -days 30 -in "$TLS/server.csr" -CA "$TLS/ca.pem" -CAkey "$TLS/ca.key" \
    -CAcreateserial -extfile "$TLS/server.ext" -out "$TLS/server.pem" 2>/dev/null
  chmod 755 "$TLS"
  chmod 600 "$TLS/ca.key" "$TLS/server.key"
fi

cat >"$WORK/nginx.conf" <<CONF
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log $WORK/logs/access.log;
  client_body_temp_path $WORK/tmp/body;
  proxy_temp_path $WORK/tmp/proxy;
  fastcgi_temp_path $WORK/tmp/fastcgi;
  uwsgi_temp_path $WORK/tmp/uwsgi;
  scgi_temp_path $WORK/tmp/scgi;
  types { application/json json; text/plain txt ver; application/xml xml; application/zip zip apk; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$PORT ssl;
    ssl_certificate $TLS/server.pem;
    ssl_certificate_key $TLS/server.key;
    root $CONTENT;
    # Client configurations have no extension; they are JSON.
    location /clientCfg/ { default_type application/json; }
  }
}
CONF

"$NGINX" -p "$WORK" -c "$WORK/nginx.conf" -e "$WORK/logs/error.log" </dev/null >"$WORK/logs/stdout.log" 2>&1 ||
  die "nginx did not start: $(cat "$WORK/logs/stdout.log" "$WORK/logs/error.log" 2>/dev/null)"
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
    echo "serve-content: nginx serves $CONTENT at https://127.0.0.1:$PORT (CA $TLS/ca.pem; stop: bash tools/serve-content.sh --stop $WORK)"
    exit 0
  fi
  sleep 0.1
done
die "nginx does not answer on 127.0.0.1:$PORT; its log: $(cat "$WORK/logs/error.log" 2>/dev/null)"
