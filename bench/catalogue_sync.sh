#!/usr/bin/env bash
# Catalogue sync against the ZunoAdmin stand-in (a separate process):
#  1. re-staging 2,000 unchanged assets (1 GiB) for a new catalogue version,
#     against rsync -a --link-dest building the same tree from the live one;
#  2. downloading 500 small assets (8 KiB) into an empty kiosk, against curl
#     fetching the same 500 URLs on one connection.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${BENCH_ADMIN_PORT:-8091}
work=$(mktemp -d /tmp/zunokiosk-bench-XXXXXX)
cleanup() { kill "${admin_pid:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
url="http://127.0.0.1:$port"

start_standin() {
  build/zuno-admin-standin --catalogue "$1" --port "$port" --site s --api-key k >/dev/null &
  admin_pid=$!
  for _ in $(seq 100); do curl -fs -o /dev/null -H 'X-API-Key: k' "$url/api/kiosk/manifest/s/version" && return; sleep 0.1; done
  echo "stand-in did not start" >&2; exit 1
}
stop_standin() { kill "$admin_pid"; wait "$admin_pid" 2>/dev/null || true; }
ms() { local t0=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - t0) / 1000000 )); }

echo "-- re-staging 2,000 unchanged assets (1 GiB)"
cat_big="$work/big"
mkdir -p "$cat_big/images/products"
echo '{"version":"v1"}' > "$cat_big/manifest.json"
for i in $(seq -w 1 2000); do head -c 536870 /dev/urandom > "$cat_big/images/products/p$i.png"; done
start_standin "$cat_big"
curl -fs -o /dev/null -H 'X-API-Key: k' "$url/api/kiosk/manifest/s"   # the stand-in hashes the files once
kiosk="$work/kiosk-big"
mkdir -p "$kiosk"
build/sync_bench "$kiosk" "$url" s k | sed 's/^/first sync (downloads): /'
echo '{"version":"v2"}' > "$cat_big/manifest.json"
ours=$(build/sync_bench "$kiosk" "$url" s k)
echo "kiosk, new version, all unchanged: $ours"
k=$(echo "$ours" | awk '{print $1}')
r=$(ms rsync -a --link-dest="$kiosk/resources/images" "$kiosk/resources/images/" "$work/rsync-stage/")
echo "rsync -a --link-dest: $r ms   kiosk/rsync = $(echo "scale=2; $k / $r" | bc | sed 's/^\./0./') (goal <= 1.5)"
stop_standin

echo "-- downloading 500 small assets"
cat_small="$work/small"
mkdir -p "$cat_small/images/thumbnails"
echo '{"version":"v1"}' > "$cat_small/manifest.json"
for i in $(seq -w 1 500); do head -c 8192 /dev/urandom > "$cat_small/images/thumbnails/t$i.png"; done
start_standin "$cat_small"
curl -fs -o /dev/null -H 'X-API-Key: k' "$url/api/kiosk/manifest/s"
ours=$(build/sync_bench "$work/kiosk-small" "$url" s k)
echo "kiosk, first sync (version, manifest, 500 downloads, swap): $ours"
k=$(echo "$ours" | awk '{print $1}')
mkdir -p "$work/curl"
for i in $(seq -w 1 500); do printf 'url = "%s/files/images/thumbnails/t%s.png"\noutput = "%s/curl/t%s.png"\n' "$url" "$i" "$work" "$i"; done > "$work/curl.cfg"
c=$(ms curl -fs --config "$work/curl.cfg")
echo "curl, the 500 files on one connection: $c ms   kiosk/curl = $(echo "scale=2; $k / $c" | bc | sed 's/^\./0./') (goal <= 1.3)"
