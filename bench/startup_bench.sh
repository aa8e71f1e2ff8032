#!/usr/bin/env bash
# Start-up to icon: the time from starting skv until its tray icon is mapped
# on the screen (Xvfb with the trayer tray host), as at login. Each round
# starts skv, waits for its icon window (polled every 5 ms), then ends it with
# SIGTERM. The first round of an installed copy runs on an empty home, so it
# includes making and filling ~/.local/share/skyvane; the later rounds find
# it filled. Besides the wall time it reports the CPU time skv used until its
# icon showed (user + system, from /proc): on a busy machine the wall time
# mostly measures waiting for a core. Not a test: run by hand, best on an
# idle machine with a release build.
# Usage: startup_bench.sh <skv program> [rounds]
#   e.g. build/release/app/skv, or usr/bin/skv of an unpacked package
set -euo pipefail
# shellcheck source=../tests/e2e/lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/desktop.sh"

skv="$(readlink -f "$1")"
rounds="${2:-10}"
require_tools Xvfb trayer xdotool
make_work skv-startup-bench
start_desktop 1024x768
use_private_home
export XDG_DATA_HOME="$work/data"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
tick_ms=$((1000 / $(getconf CLK_TCK)))
cpu_ms() {  # user + system time of a process so far
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"
  set -- $stat
  echo $(((${12} + ${13}) * tick_ms))
}
times=()
cpu=()
for ((i = 1; i <= rounds; i++)); do
  start=$(now_ms)
  "$skv" >>"$work/skv.log" 2>&1 &
  skv_pid=$!
  until [ -n "$(xdotool search --onlyvisible --class skv 2>/dev/null)" ]; do
    skv_running || { cat "$work/skv.log"; echo "skv ended before its icon appeared"; exit 1; }
    sleep 0.005
  done
  times+=($(($(now_ms) - start)))
  cpu+=($(cpu_ms "$skv_pid"))
  kill -TERM "$skv_pid"
  wait "$skv_pid" || true
  while [ -n "$(xdotool search --onlyvisible --class skv 2>/dev/null)" ]; do sleep 0.01; done
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "skv: $skv"
echo "start-up to icon over $rounds rounds (ms): first ${times[0]}, min ${sorted[0]}," \
  "median ${sorted[$((rounds / 2))]}, max ${sorted[$((rounds - 1))]}"
sorted=($(printf '%s\n' "${cpu[@]}" | sort -n))
echo "CPU time of skv until its icon showed (ms): first ${cpu[0]}, min ${sorted[0]}," \
  "median ${sorted[$((rounds / 2))]}, max ${sorted[$((rounds - 1))]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -d "$XDG_DATA_HOME/skyvane" ]; then
  echo "user application folder: $(du -sk "$XDG_DATA_HOME/skyvane" | cut -f1) KiB"
fi
