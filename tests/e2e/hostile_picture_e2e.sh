#!/usr/bin/env bash
# End to end under Xvfb: decompression bombs from a local server (a PNG
# header of 22000 x 22000, a JPEG header of 16000 x 16000) give the
# invalid-picture box without a bitmap, without a new wallpaper and without a
# rise in memory; a large allowed picture (10000 x 10000, 400 MB decoded)
# peaks within 1.5 times its decoded size; the end of the run removes the
# working pictures older than the wallpaper in use; SIGTERM during the decode
# of the large picture ends skv within a second.
# Peak memory is VmHWM of /proc/<pid>/status after the peak is reset through
# /proc/<pid>/clear_refs.
# Usage: hostile_picture_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
side=10000
decoded_kb=$((side * side * 4 / 1024))

require_tools Xvfb trayer xdotool xprop import convert python3
make_work skv-hostile-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${log:-}" -A
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
log="$work/app/temp/message.dat"
mkdir -p "$work/www"
convert -size 16x16 xc:gray -quality 90 "$work/small.jpg"
python3 "$(dirname "${BASH_SOURCE[0]}")/make_hostile_pictures.py" "$work/www" "$side" \
  "$work/small.jpg"
start_web_server "$work/www"
base="$server_url"

start_desktop 640x480
use_private_home
folder="$work/cache/skyvane/tmp"
mkdir -p "$folder"
chmod 700 "$work/cache/skyvane" "$folder"
printf '"%s","",""\r\n"%s","",""\r\n' "$base/small.png" "$base/small.png" >"$settings"
chmod 600 "$settings"

# The sanitizer's quarantine of freed memory would count as the program's.
asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

# --- helpers ---
pixel() { colours "$1" -crop "1x1+$2+$3" | tr ' ' ,; }
root_pixel_is() {
  import -window root "$work/root.png" 2>/dev/null && [ "$(pixel "$work/root.png" "$1" "$2")" = "$3" ]
}
status_kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$skv_pid/status"; }
# reset_peak: the peak becomes the present size; sets rss_kb to it.
reset_peak() {
  echo 5 >"/proc/$skv_pid/clear_refs"
  rss_kb="$(status_kb VmRSS)"
}
peak_rise_kb() { echo $(($(status_kb VmHWM) - rss_kb)); }
choose() {
  open_menu
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
dialog_window() { xdotool search --onlyvisible --name '^Satellite URL Definition$' 2>/dev/null | head -n1; }
dialog_open() { [ -n "$(dialog_window)" ]; }
dialog_closed() { [ -z "$(dialog_window)" ]; }
# set_address <address>: OK in the address dialog with it as both addresses
# (OK runs an update at once).
set_address() {
  choose 1
  wait_for 10 dialog_open || fail "the dialog did not open"
  local win
  win="$(dialog_window)"
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Tab Tab Tab ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key alt+o
  wait_for 10 dialog_closed || fail "the dialog did not close on OK"
}
box_window() { xdotool search --onlyvisible --name '^Skyvane Error$' 2>/dev/null | head -n1; }
box_open() { [ -n "$(box_window)" ]; }
box_closed() { [ -z "$(box_window)" ]; }
close_box() {
  xdotool windowfocus "$(box_window)" 2>/dev/null || true
  xdotool key Return
  wait_for 10 box_closed || fail "the box did not close"
}
requests() { grep -c "GET /$1" "$server_log" || true; }
bitmap_stamp() { stat -c '%i %Y %s' "$folder/temp.bmp" 2>/dev/null || echo none; }

# --- run 1: a small picture, the two bombs, a large allowed picture ---
start_skv "$work/app" "$work/skv.log" ASAN_OPTIONS="$asan_options"
find_icon
choose 2
wait_for 30 root_pixel_is 100 300 255,0,0 || fail "the small picture did not become the wallpaper"
small_bitmap="$(bitmap_stamp)"

for bomb in bomb.png bomb.jpg; do
  reset_peak
  set_address "$base/$bomb" &
  typing=$!
  wait_for 60 box_open || fail "$bomb: no invalid-picture box"
  wait "$typing" || fail "$bomb: the dialog did not close"
  rise="$(peak_rise_kb)"
  echo "$bomb: peak rose by $rise KiB"
  ((rise < 100 * 1024)) || fail "$bomb: memory rose by $rise KiB while the bomb was handled"
  [ "$(bitmap_stamp)" = "$small_bitmap" ] || fail "$bomb: temp.bmp was rewritten"
  root_pixel_is 100 300 255,0,0 || fail "$bomb: the wallpaper changed"
  grep -q "more than the limit" "$work/skv.log" || fail "$bomb: no sentence on stderr"
  close_box
done

reset_peak
set_address "$base/big.png"
wait_for 120 root_pixel_is 320 240 0,0,255 || fail "the large picture did not become the wallpaper"
rise="$(peak_rise_kb)"
echo "big.png (${side} x ${side}, $decoded_kb KiB decoded): peak rose by $rise KiB"
((rise * 2 <= decoded_kb * 3)) ||
  fail "the update of a ${side}x${side} picture peaked $rise KiB above its start (> 1.5 x $decoded_kb)"

# The end of the run: the downloads go, the bitmap shown stays.
wait_for 10 test -f "$folder/temp.gif" || fail "no temp.gif after the large picture"
big_bitmap="$(bitmap_stamp)"
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"
for name in temp.gif temp.png; do
  [ ! -e "$folder/$name" ] || fail "$name older than the wallpaper stayed after the end"
done
[ "$(bitmap_stamp)" = "$big_bitmap" ] || fail "the wallpaper in use did not stay"

# --- run 2: SIGTERM while the large picture is being decoded ---
before="$(requests big.png)"
start_skv "$work/app" "$work/skv.log" ASAN_OPTIONS="$asan_options"
find_icon
choose 2
fetched() { (($(requests big.png) > before)) && [ -f "$folder/temp.gif" ]; }
wait_for 30 fetched || fail "the large picture was not fetched again"
# The download is small; the decode of 400 MB takes seconds.
decoding() { (($(status_kb VmRSS) > rss_started + 50 * 1024)); }
rss_started="$(status_kb VmRSS)"
wait_for 20 decoding || true
[ "$(bitmap_stamp)" = "$big_bitmap" ] || fail "the update finished before the signal could be sent"
start_ns="$(date +%s%N)"
kill -TERM "$skv_pid"
while skv_running && (($(date +%s%N) - start_ns < 5000000000)); do sleep 0.02; done
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
echo "SIGTERM during the decode: ended after $elapsed_ms ms"
skv_ended || fail "skv did not end within 5 s of SIGTERM during a decode"
((elapsed_ms < 1000)) || fail "skv took $elapsed_ms ms to end on SIGTERM during a decode"
expect_exit_zero "on SIGTERM during a decode"
[ "$(bitmap_stamp)" = "$big_bitmap" ] || fail "the interrupted update replaced temp.bmp"
ls "$folder" | grep -q '^temp\.bmp\.' && fail "an unfinished bitmap stayed: $(ls "$folder")"
echo "PASS: bombs refused without memory, large picture within 1.5 x, leftovers removed, SIGTERM in a decode"
