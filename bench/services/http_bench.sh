#!/usr/bin/env bash
# Lobby queries per second and p99 latency from wrk (64 connections) against moto-services and
# against nginx serving a static JSON file of the same size as the query's answer; each server on
# one core of its own, wrk on others. Prints both and the ratio (goal: >= 0.7x nginx, p99 < 5 ms).
#   bench/services/http_bench.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-5}
for tool in wrk nginx curl taskset; do
  command -v "$tool" >/dev/null || { echo "http_bench: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
cores=$(nproc)
[ "$cores" -ge 4 ] || { echo "http_bench: needs 4 cores (one per server, two for wrk)" >&2; exit 1; }
svc_core=1 nginx_core=2 wrk_cores="3-$((cores > 6 ? 6 : cores - 1))"

tmp=$(mktemp -d)
svc_pid="" nginx_pid=""
cleanup() {
  [ -n "$svc_pid" ] && kill "$svc_pid" 2>/dev/null && wait "$svc_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }
svc_port=$(free_port)
nginx_port=$(free_port)

taskset -c "$svc_core" build/bin/moto-services --listen "127.0.0.1:$svc_port" --relay-port 0 \
  --secret-file "$tmp/secret" --request-rate 0 --signin-rate 0 --log-level warn --threads 1 2>"$tmp/services.log" &
svc_pid=$!
url="http://127.0.0.1:$svc_port"
for _ in $(seq 1 100); do curl -sf "$url/healthz" >/dev/null && break; sleep 0.05; done

token=$(curl -sf -X POST "$url/v1/auth/anonymous" -d '{}' | python3 -c 'import json,sys;print(json.load(sys.stdin)["token"])')
# Twenty lobbies like the game's (the first page of the browser shows ten).
for i in $(seq 1 20); do
  curl -sf -X POST "$url/v1/lobbies" -H "Authorization: Bearer $token" -d \
    "{\"name\":\"Sala $i\",\"maxPlayers\":5,\"isPrivate\":false,\"data\":{\"START_KEY\":{\"value\":\"ABCDEFGH.secret\",\"visibility\":\"member\"},\"VERSION\":{\"value\":\"1.0\",\"visibility\":\"public\"},\"IOS\":{\"value\":\"false\",\"visibility\":\"public\"}}}" >/dev/null
done
# The browser's query, asked by a player who is in none of the lobbies (as in the game's menu).
browser=$(curl -sf -X POST "$url/v1/auth/anonymous" -d '{}' | python3 -c 'import json,sys;print(json.load(sys.stdin)["token"])')
query='{"count":10,"skip":0,"sampleResults":false,"filters":[{"field":"availableSlots","op":"GT","value":"-1"}],"order":[{"field":"created","asc":false}]}'
curl -sf -X POST "$url/v1/lobbies/query" -H "Authorization: Bearer $browser" -d "$query" >"$tmp/response.json"
size=$(stat -c %s "$tmp/response.json")

cat >"$tmp/query.lua" <<LUA
wrk.method = "POST"
wrk.body = '$query'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $browser"
LUA

cat >"$tmp/nginx.conf" <<NGINX
daemon off;
master_process off;
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $tmp;
    location / { default_type application/json; }
  }
}
NGINX
taskset -c "$nginx_core" nginx -c "$tmp/nginx.conf" -p "$tmp" 2>>"$tmp/nginx-error.log" &
nginx_pid=$!
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$nginx_port/response.json" >/dev/null && break; sleep 0.05; done

run_wrk() { taskset -c "$wrk_cores" wrk -t2 -c64 -d"${secs}s" --latency "$@"; }
rate() { awk '/^Requests\/sec:/ {print $2}'; }
p99() { awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}'; }

svc_out=$(run_wrk -s "$tmp/query.lua" "$url/v1/lobbies/query")
# The same program on cpp-httplib (--http httplib), for the choice of server. It shares the
# in-memory store with nothing, so it gets its own lobbies; only the server differs.
lib_port=$(free_port)
taskset -c "$svc_core" build/bin/moto-services --listen "127.0.0.1:$lib_port" --relay-port 0 --http httplib \
  --secret-file "$tmp/secret" --request-rate 0 --signin-rate 0 --log-level warn 2>"$tmp/httplib.log" &
lib_pid=$!
lib_url="http://127.0.0.1:$lib_port"
for _ in $(seq 1 100); do curl -sf "$lib_url/healthz" >/dev/null && break; sleep 0.05; done
lib_token=$(curl -sf -X POST "$lib_url/v1/auth/anonymous" -d '{}' | python3 -c 'import json,sys;print(json.load(sys.stdin)["token"])')
for i in $(seq 1 20); do
  curl -sf -X POST "$lib_url/v1/lobbies" -H "Authorization: Bearer $lib_token" -d \
    "{\"name\":\"Sala $i\",\"maxPlayers\":5,\"isPrivate\":false,\"data\":{\"START_KEY\":{\"value\":\"ABCDEFGH.secret\",\"visibility\":\"member\"},\"VERSION\":{\"value\":\"1.0\",\"visibility\":\"public\"},\"IOS\":{\"value\":\"false\",\"visibility\":\"public\"}}}" >/dev/null
done
lib_browser=$(curl -sf -X POST "$lib_url/v1/auth/anonymous" -d '{}' | python3 -c 'import json,sys;print(json.load(sys.stdin)["token"])')
sed "s/$browser/$lib_browser/" "$tmp/query.lua" >"$tmp/query-lib.lua"
lib_out=$(run_wrk -s "$tmp/query-lib.lua" "$lib_url/v1/lobbies/query")
kill "$lib_pid"; wait "$lib_pid" 2>/dev/null || true
nginx_out=$(run_wrk "http://127.0.0.1:$nginx_port/response.json")
svc_non2xx=$(echo "$svc_out" | awk '/Non-2xx/ {print $5}')

svc_rate=$(echo "$svc_out" | rate) svc_p99=$(echo "$svc_out" | p99)
nginx_rate=$(echo "$nginx_out" | rate) nginx_p99=$(echo "$nginx_out" | p99)
lib_rate=$(echo "$lib_out" | rate) lib_p99=$(echo "$lib_out" | p99)
echo "lobby query (10 of 20 lobbies, $size-byte answer), wrk 64 connections, ${secs} s, one core per server:"
printf '  moto-services  %10.0f requests/s  p99 %6.2f ms%s\n' "$svc_rate" "$svc_p99" "${svc_non2xx:+  (non-2xx: $svc_non2xx)}"
printf '  nginx static   %10.0f requests/s  p99 %6.2f ms\n' "$nginx_rate" "$nginx_p99"
printf '  (on httplib    %10.0f requests/s  p99 %6.2f ms)\n' "$lib_rate" "$lib_p99"
python3 -c "print('  ratio          %10.2f (goal >= 0.70; p99 goal < 5 ms)' % ($svc_rate / $nginx_rate))"
