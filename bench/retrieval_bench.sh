#!/usr/bin/env bash
# Measures the retrieval against its goals, in one run:
#  - a 200 MB download over loopback at no less than 0.9 x the throughput of
#    the curl command-line tool on the same server;
#  - connect waiting 10 s for a name that never resolves, and pause(2), using
#    less than 5 % of their wall time in CPU.
# Usage: bench/retrieval_bench.sh <path to retrieval_bench>
set -euo pipefail
bench=${1:?path to the retrieval_bench program}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/../tests/servers/http_test_server.py" >"$work/port" &
server_pid=$!
for _ in $(seq 300); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")
bytes=$((200 * 1024 * 1024))
url="http://127.0.0.1:$port/big/$bytes"

measure() {  # command...: prints "wall user sys"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.1f", b / t / 1048576 }'; }

best_skv=999999; best_curl=999999; cpu_skv=0; cpu_curl=0
# Best of five alternating rounds: the machine is shared, single runs are noisy.
# The CPU time per download is printed too: it does not depend on the load.
for round in 1 2 3 4 5; do
  read -r wall user sys < <(measure "$bench" download "$url" "$work/skv.bin")
  [ "$(stat -c %s "$work/skv.bin")" = "$bytes" ] || { echo "skv download incomplete"; exit 1; }
  best_skv=$(awk -v a="$best_skv" -v b="$wall" 'BEGIN { print (b < a ? b : a) }')
  cpu_skv=$(awk -v a="$cpu_skv" -v u="$user" -v s="$sys" 'BEGIN { print a + (u + s) / 5 }')
  read -r wall user sys < <(measure curl -s -o "$work/curl.bin" "$url")
  best_curl=$(awk -v a="$best_curl" -v b="$wall" 'BEGIN { print (b < a ? b : a) }')
  cpu_curl=$(awk -v a="$cpu_curl" -v u="$user" -v s="$sys" 'BEGIN { print a + (u + s) / 5 }')
done
echo "download 200 MiB: skv $(rate "$best_skv") MiB/s, curl $(rate "$best_curl") MiB/s," \
     "ratio $(awk -v s="$best_skv" -v c="$best_curl" 'BEGIN { printf "%.2f", c / s }') (goal >= 0.90);" \
     "mean CPU per download: skv ${cpu_skv}s, curl ${cpu_curl}s"

cpu_share() {  # label, command...
  local label=$1; shift
  read -r wall user sys < <(measure "$@")
  echo "$label: wall ${wall}s, cpu $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')s," \
       "share $(awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", 100 * (u + s) / w }') % (goal < 5 %)"
}
cpu_share "connect 10 s, unresolvable name" "$bench" connect "http://never-resolves.invalid/x.gif" 10
cpu_share "pause 2 s" "$bench" pause 2
