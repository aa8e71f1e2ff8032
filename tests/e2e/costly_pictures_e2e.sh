#!/usr/bin/env bash
# End to end under Xvfb with the real skv (run it against the release build
# for the figures): pictures that cost more than their decoded size in the
# decoders, a decode that would run for minutes, a limits file that is a
# FIFO, and a redirection from another address of this machine to loopback.
# Prints one table row per case; peak memory is VmHWM of /proc/<pid>/status
# after the peak is reset through /proc/<pid>/clear_refs, CPU the user and
# system time skv used for the case.
#   - GIF whose first frame asks for "restore previous", 16-bit PNG, an RLE8
#     bitmap of 64 bytes, grey and palette PNGs: each becomes the wallpaper
#     and peaks within 1.5 times what its decoder holds (4 bytes a pixel for
#     GIF and 16-bit PNG, 1 byte for the 8-bit formats);
#   - a progressive JPEG of 80,000 scans is refused at once (invalid-picture
#     box); one of 290 scans with max_transfer_seconds = 1 ends as an
#     invalid picture after about a second of decoding;
#   - limits.conf as a FIFO: the icon appears, stderr says why the defaults
#     are used;
#   - a server on a non-loopback address of this machine redirects to
#     127.0.0.1: the fetch fails with the refusal in the message log.
# Usage: costly_pictures_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
make_pictures="$here/make_costly_pictures.py"
test_server="$here/../servers/http_test_server.py"

require_tools Xvfb trayer xdotool import convert python3
make_work skv-costly-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${log:-}" -A
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
log="$work/app/temp/message.dat"
mkdir -p "$work/www"
convert -size 320x240 xc:red "$work/www/small.png"
start_web_server "$work/www"
base="$server_url"

start_desktop 640x480
use_private_home
folder="$work/cache/skyvane/tmp"
mkdir -p "$folder" "$XDG_CONFIG_HOME/skyvane"
chmod 700 "$work/cache/skyvane" "$folder" "$XDG_CONFIG_HOME/skyvane"
limits="$XDG_CONFIG_HOME/skyvane/limits.conf"
printf '"%s","",""\r\n"%s","",""\r\n' "$base/small.png" "$base/small.png" >"$settings"
chmod 600 "$settings"
asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

# --- helpers ---
pixel() { colours "$1" -crop "1x1+$2+$3" | tr ' ' ,; }
root_pixel_is() {
  import -window root "$work/root.png" 2>/dev/null && [ "$(pixel "$work/root.png" "$1" "$2")" = "$3" ]
}
status_kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$skv_pid/status"; }
reset_peak() {
  echo 5 >"/proc/$skv_pid/clear_refs"
  rss_kb="$(status_kb VmRSS)"
}
peak_rise_kb() { echo $(($(status_kb VmHWM) - rss_kb)); }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$skv_pid/stat"; }
choose() {
  open_menu
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
dialog_window() { xdotool search --onlyvisible --name '^Satellite URL Definition$' 2>/dev/null | head -n1; }
dialog_open() { [ -n "$(dialog_window)" ]; }
dialog_closed() { [ -z "$(dialog_window)" ]; }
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
table=()
row() { table+=("$(printf '| %-34s | %-60s | %9s | %6s |' "$@")"); }
# cpu_since <ticks>: CPU seconds skv used since then, one decimal.
cpu_since() { awk -v a="$1" -v b="$(cpu_ticks)" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", (b - a) / hz }'; }
mib() { echo $((($1 + 512) / 1024)); }

# --- run 1: pictures whose decoders would hold more than their picture ---
start_skv "$work/app" "$work/skv.log" ASAN_OPTIONS="$asan_options"
find_icon
choose 2
wait_for 30 root_pixel_is 320 240 255,0,0 || fail "the small picture did not become the wallpaper"

# name kind width height colour bytes-a-pixel-held
cases=(
  "gif-restore gif-restore 11000 11000 0000ff 4"
  "png16 png16 8400 8400 00ff00 4"
  "bmp-rle8 bmp-rle8 11000 11000 ff00ff 1"
  "png-grey png-grey 10000 10000 808080 1"
  "png-palette png-palette 10000 10000 00ffff 1"
)
for line in "${cases[@]}"; do
  read -r name kind width height colour held <<<"$line"
  python3 "$make_pictures" "$kind" "$width" "$height" "$work/www/$name.pic" "$colour"
  expected="$((16#${colour:0:2})),$((16#${colour:2:2})),$((16#${colour:4:2}))"
  reset_peak
  ticks="$(cpu_ticks)"
  set_address "$base/$name.pic"
  wait_for 180 root_pixel_is 320 240 "$expected" || fail "$name did not become the wallpaper"
  rise="$(peak_rise_kb)"
  held_kb=$((width * height * held / 1024))
  row "$name ${width}x${height} ($(stat -c %s "$work/www/$name.pic") B)" \
    "wallpaper; held $(mib "$held_kb") MiB, peak +$(mib "$rise") MiB" \
    "$(awk -v r="$rise" -v h="$held_kb" 'BEGIN { printf "%.2f x", r / h }')" \
    "$(cpu_since "$ticks")"
  ((rise * 2 <= held_kb * 3)) ||
    fail "$name peaked $rise KiB above its start, more than 1.5 x the $held_kb KiB it holds"
  rm -f "$work/www/$name.pic"
done

# The scan bomb: refused by its header, no decoding at all.
python3 "$make_pictures" jpeg-scans 12000 12000 "$work/www/scans.jpg" 80000
reset_peak
ticks="$(cpu_ticks)"
started="$(date +%s%N)"
set_address "$base/scans.jpg" &
typing=$!
wait_for 60 box_open || fail "scan bomb: no invalid-picture box"
wait "$typing" || fail "scan bomb: the dialog did not close"
seconds=$((($(date +%s%N) - started) / 1000000000))
cpu="$(cpu_since "$ticks")"
grep -q "more than 300 scans" "$work/skv.log" || fail "scan bomb: no sentence on stderr"
row "jpeg 12000x12000, 80,000 scans" "invalid picture after ${seconds} s" \
  "+$(mib "$(peak_rise_kb)") MiB" "$cpu"
awk -v c="$cpu" 'BEGIN { exit !(c < 10) }' || fail "scan bomb: skv used $cpu s of CPU"
close_box
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"

# --- run 2: a decode that would run past the transfer bound ---
printf 'max_transfer_seconds = 1\n' >"$limits"
python3 "$make_pictures" jpeg-scans 12000 12000 "$work/www/slow.jpg" 290
start_skv "$work/app" "$work/skv.log" ASAN_OPTIONS="$asan_options"
find_icon
ticks="$(cpu_ticks)"
started="$(date +%s%N)"
set_address "$base/slow.jpg" &
typing=$!
wait_for 120 box_open || fail "slow decode: no invalid-picture box"
wait "$typing" || fail "slow decode: the dialog did not close"
seconds=$((($(date +%s%N) - started) / 1000000000))
cpu="$(cpu_since "$ticks")"
grep -q "took longer than 1 second" "$work/skv.log" || fail "slow decode: no sentence on stderr"
row "jpeg 12000x12000, 290 scans, 1 s" "invalid picture after ${seconds} s" "" "$cpu"
awk -v c="$cpu" 'BEGIN { exit !(c < 15) }' || fail "slow decode: skv used $cpu s of CPU"
close_box
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"

# --- run 3: limits.conf is a FIFO ---
rm -f "$limits"
mkfifo "$limits"
started="$(date +%s%N)"
start_skv "$work/app" "$work/skv.log" ASAN_OPTIONS="$asan_options"
find_icon
seconds=$((($(date +%s%N) - started) / 1000000))
grep -q "limits.conf is not a regular file; using the default limits" "$work/skv.log" ||
  fail "FIFO: no sentence on stderr"
row "limits.conf is a FIFO" "icon after ${seconds} ms, defaults, stderr" "" ""

# --- a redirection from another address of this machine to loopback ---
other="$(ip -4 -o addr show scope global 2>/dev/null | awk '{ print $4 }' | cut -d/ -f1 | head -n1)"
if [ -n "$other" ]; then
  python3 -u "$test_server" --host "$other" >"$work/remote.log" 2>&1 &
  pids+=($!)
  wait_for 20 grep -q '^PORT ' "$work/remote.log" || fail "the second test server did not start"
  remote="http://$other:$(sed -n 's/^PORT //p' "$work/remote.log" | head -n1)"
  target="$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' \
    "$base/small.png")"
  rm -f "$log"
  set_address "$remote/redirect-to-url/$target"
  refused() { [ -f "$log" ] && grep -q "redirected the download to an address of this computer" "$log"; }
  wait_for 30 refused || fail "redirect: no refusal in the message log"
  row "redirect $other -> 127.0.0.1" "$(sed -n '1p' "$log" | sed 's/.*Getconfig: //' | cut -c1-60)" "" ""
else
  row "redirect to 127.0.0.1" "not run: no address besides loopback" "" ""
fi
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"

printf '| %-34s | %-60s | %9s | %6s |\n' "case" "outcome" "peak/held" "CPU s"
printf '%s\n' "${table[@]}"
echo "PASS: costly pictures within 1.5 x what they hold, scan bomb and slow decode refused, FIFO limits file, redirect to loopback refused"
