#!/usr/bin/env bash
# Between updates: skv's CPU use and resident memory at start-up, after a
# 1920 x 1080 update and after a 5424 x 5424 update (Xvfb with the trayer
# tray host, a local picture server, "Force Update" from the tray menu). An
# update counts as done when skv has used no CPU for 2 s after the server saw
# its request. Not a test: run by hand, best with a release build.
# Usage: idle_bench.sh <skv program> [idle seconds, default 20]
#   e.g. build/release/app/skv
set -euo pipefail
# shellcheck source=../tests/e2e/lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib/desktop.sh"

skv="$(readlink -f "$1")"
idle_seconds="${2:-20}"
require_tools Xvfb trayer xdotool convert python3
source_picture=/usr/share/xplanet/images/earth.jpg  # from xplanet-images
[ -f "$source_picture" ] || { echo "SKIP: $source_picture is missing (xplanet-images)"; exit 77; }
make_work skv-idle-bench
on_fail() { show_file "$work/skv.log"; }

copy_app "$(dirname "$skv")" "$work/app"
ensure_userdb "$work/app"
mkdir -p "$work/www"
convert "$source_picture" -resize '1920x1080!' -quality 90 "$work/hd.jpg"
convert "$source_picture" -resize '5424x5424!' -quality 90 "$work/full.jpg"
cp "$work/hd.jpg" "$work/www/sat.jpg"
start_web_server "$work/www"

start_desktop 1920x1080
use_private_home
mkdir -p "$work/cache/skyvane/tmp"
chmod 700 "$work/cache/skyvane" "$work/cache/skyvane/tmp"
printf '"%s","",""\r\n"%s","",""\r\n' "$server_url/sat.jpg" "$server_url/sat.jpg" >"$settings"
chmod 600 "$settings"

start_skv "$work/app" "$work/skv.log"
find_icon

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$skv_pid/status"; }
hwm_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$skv_pid/status"; }
ticks() {  # user + system clock ticks of skv so far
  local stat
  stat="$(cat "/proc/$skv_pid/stat")"
  stat="${stat##*) }"
  set -- $stat
  echo $((${12} + ${13}))
}
# the resident memory's parts: heap and other anonymous memory, mapped files
# (program and libraries), shared memory
parts() {
  awk '/^RssAnon|^RssFile|^RssShmem/ { printf "%s %.1f MB  ", $1, $2 / 1024 }' "/proc/$skv_pid/status"
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# settle: waits until skv has used no CPU for 2 s (at most 120 s).
settle() {
  local before after tries=60
  before=$(ticks)
  while ((tries-- > 0)); do
    sleep 2
    after=$(ticks)
    ((after == before)) && return 0
    before=$after
  done
  fail "skv kept using CPU"
}
# IDLE_BENCH_TRIM=1: trims the heap once more from outside (gdb) after each
# measurement, to show how much of what stays is free memory the allocator kept;
# IDLE_BENCH_PMAP=1 then lists the largest mappings that are no library.
late_trim() {
  [ -n "${IDLE_BENCH_TRIM:-}" ] || return 0
  gdb -p "$skv_pid" -batch -ex 'call (int) malloc_trim(0)' >/dev/null 2>&1
  echo "  after a late trim: $(mb "$(rss_kb)") ($(parts))"
  [ -n "${IDLE_BENCH_PMAP:-}" ] && pmap -x "$skv_pid" | grep -v "\.so" | sort -k3 -n | tail -n 5
}
requests() { grep -c 'GET /sat.jpg' "$server_log" || true; }
force_update() {
  local seen
  seen=$(requests)
  xdotool mousemove "$icon_x" "$icon_y" click 3
  wait_for 10 menu_open || fail "the right click opened no menu"
  xdotool key Down Down Return
  wait_for 30 test "$(requests)" -gt "$seen" || fail "Force Update made no request"
  settle
}

settle
start_kb=$(rss_kb)
echo "skv: $skv"
echo "resident at start-up: $(mb "$start_kb") ($(parts))"

force_update
soon_kb=$(rss_kb)
before=$(ticks)
sleep "$idle_seconds"
idle_ticks=$(($(ticks) - before))
hd_kb=$(rss_kb)
echo "right after a 1920x1080 update: $(mb "$soon_kb")"
echo "${idle_seconds} s after a 1920x1080 update: $(mb "$hd_kb") ($(mb $((hd_kb - start_kb))) above start-up);" \
  "$idle_ticks ticks of CPU over ${idle_seconds} s idle; peak so far $(mb "$(hwm_kb)")"
echo "  ($(parts))"
late_trim

cp "$work/full.jpg" "$work/www/sat.jpg"
force_update
sleep "$idle_seconds"
full_kb=$(rss_kb)
echo "${idle_seconds} s after a 5424x5424 update: $(mb "$full_kb") ($(mb $((full_kb - start_kb))) above start-up);" \
  "peak $(mb "$(hwm_kb)")"
echo "  ($(parts))"
late_trim
grep -q 'Invalid\|error' "$work/app/temp/message.dat" 2>/dev/null &&
  echo "note: the message log holds: $(tr -d '\r' <"$work/app/temp/message.dat" | head -n1)"
kill -TERM "$skv_pid"
wait "$skv_pid" || true
