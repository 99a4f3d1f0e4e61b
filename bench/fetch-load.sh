#!/usr/bin/env bash
# 64 connections for 10 seconds of refused (401) deliveries against the
# receiver, with its resident memory before and after; then a delivery into
# an inbox of 10,000 records. Usage: bench/fetch-load.sh [build folder]
set -euo pipefail
build=${1:-build-release}
bench="$build/bench/kesu_fetchbench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target kesu_fetchbench)" >&2; exit 1; }

out=$(mktemp)
"$bench" serve >"$out" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -f "$out" "$out.lua"' EXIT
for _ in $(seq 100); do grep -q '^port' "$out" && break; sleep 0.1; done
port=$(awk '/^port/ {print $2}' "$out")
rss() { awk '/VmRSS/ {print $2 " kB"}' "/proc/$pid/status"; }

cat >"$out.lua" <<'LUA'
wrk.method = "POST"
wrk.path = "/fetch"
wrk.body = "{}"
wrk.headers["Authorization"] = "Bearer wrong"
wrk.headers["Content-Type"] = "application/json"
LUA
echo "RSS before: $(rss)"
# Two rounds: memory that settles after the first must stay flat in the second.
for round in 1 2; do
  wrk -t4 -c64 -d10s -s "$out.lua" "http://127.0.0.1:$port" | grep -E 'Requests/sec|requests in|Non-2xx|Socket errors'
  echo "RSS after round $round: $(rss)"
done
# Every answer was a 401: check one by hand.
curl -s -o /dev/null -w 'status of one more: %{http_code}\n' --noproxy '*' -X POST -H 'Authorization: Bearer wrong' \
  --data '{}' "http://127.0.0.1:$port/fetch"
echo "open descriptors: $(ls /proc/$pid/fd | wc -l)"

"$bench" inbox
