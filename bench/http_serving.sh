#!/usr/bin/env bash
# GET /api/health and a 1 MiB catalogue image: the kiosk against nginx serving
# the same bytes on the same machine, measured with wrk; then the kiosk's
# resident memory at idle. The kiosk takes port 8080, nginx 8081.
set -euo pipefail
cd "$(dirname "$0")/.."
kiosk=$PWD/build/zunokiosk
duration=${BENCH_SECONDS:-10}
connections=${BENCH_CONNECTIONS:-8}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # nginx's workers run as another user

mkdir -p "$work/data/resources/images/products" "$work/nginx"
head -c $((1 << 20)) /dev/urandom > "$work/data/resources/images/products/large.jpg"

(cd "$work/data" && exec "$kiosk" >"$work/kiosk.log" 2>&1) &
pids+=($!)
kiosk_pid=$!

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  types { image/jpeg jpg; }
  server {
    listen 127.0.0.1:8081;
    location = /api/health {
      default_type "application/json; charset=utf-8";
      return 200 '{"status":"ok","version":"0.3.16"}';
    }
    location /images/ { root $work/data/resources; }
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)

for _ in $(seq 100); do
  curl -sf http://127.0.0.1:8080/api/health >/dev/null && curl -sf http://127.0.0.1:8081/api/health >/dev/null && break
  sleep 0.1
done
cmp <(curl -sf http://127.0.0.1:8080/images/products/large.jpg) \
    <(curl -sf http://127.0.0.1:8081/images/products/large.jpg)

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
idle_start=$(rss_kb "$kiosk_pid")

rps() {  # url -> requests per second
  wrk -t2 -c"$connections" -d"${duration}s" "$1" | awk '/^Requests\/sec/ {print $2}'
}

printf '%-28s %14s %14s %8s\n' "request" "kiosk req/s" "nginx req/s" "ratio"
for path in /api/health /images/products/large.jpg; do
  k=$(rps "http://127.0.0.1:8080$path")
  n=$(rps "http://127.0.0.1:8081$path")
  printf '%-28s %14s %14s %8.2f\n' "GET $path" "$k" "$n" "$(awk -v k="$k" -v n="$n" 'BEGIN {print k / n}')"
done

sleep 6  # keep-alive connections close, threads go idle
idle_after=$(rss_kb "$kiosk_pid")
printf 'kiosk resident memory: %s KiB at idle after start, %s KiB at idle after the load (goal < 10240 KiB)\n' \
  "$idle_start" "$idle_after"
