#!/usr/bin/env bash
# End to end under Xvfb with an XEmbed tray host and a local picture server:
# "Force Update" paints the served picture on the root window; the address
# dialog's OK rewrites skvurl.dat and fetches the new address; a missing
# picture (404) gives the bad cloud and a kind "2" entry; a web page gives the
# success entry, then the invalid-picture box, then the bad cloud.
# Usage: update_e2e.sh <staged app folder> <update_box_reference program>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
box_reference="$2"

require_tools Xvfb trayer xdotool xprop import compare convert python3
make_work skv-update-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${log:-}" -A
}

# --- the application folder ---
copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
log="$work/app/temp/message.dat"
mkdir -p "$work/www"

# --- the pictures and the server ---
# 320 x 240, left half red, right half blue: a PNG under a .png address.
convert -size 160x240 xc:'#ff0000' -size 160x240 xc:'#0000ff' +append "$work/www/sat.png"
# A GIF in green for the address typed into the dialog.
convert -size 320x240 xc:'#00c000' "$work/www/other.gif"
printf '<!DOCTYPE html>\n<html><body><img src="sat.png"></body></html>\n' >"$work/www/page.html"
start_web_server "$work/www"
base="$server_url"

# --- X server, tray host and skv with the picture addresses ---
start_desktop 640x480
use_private_home
mkdir -p "$work/cache/skyvane/tmp"
chmod 700 "$work/cache/skyvane" "$work/cache/skyvane/tmp"
printf '"%s","",""\r\n"%s","",""\r\n' "$base/sat.png" "$base/sat.png" >"$settings"
chmod 600 "$settings"

start_skv "$work/app" "$work/skv.log"
find_icon

# --- helpers ---
# "r,g,b" of one pixel of a picture.
pixel() { colours "$1" -crop "1x1+$2+$3" | tr ' ' ,; }
root_pixels_are() {
  import -window root "$work/root.png" 2>/dev/null || return 1
  local expected
  while [ $# -ge 3 ]; do
    expected="$3"
    [ "$(pixel "$work/root.png" "$1" "$2")" = "$expected" ] || return 1
    shift 3
  done
}
root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
log_is() { [ -f "$log" ] && [ "$(sed -n '1s/^[^-]*- //p' "$log" | tr -d '\r')" = "$1" ] &&
  [ "$(sed -n '2p' "$log" | tr -d '\r')" = "$2" ]; }
reddish_pixels() {
  import -window "$icon" "$work/icon.png" 2>/dev/null || { echo -1; return; }
  colours "$work/icon.png" | awk '$1 > $2 + 100 { n++ } END { print n + 0 }'
}
bad_cloud_shown() { (($(reddish_pixels) >= 5)); }
good_cloud_shown() { (($(reddish_pixels) == 0)); }
choose() {  # choose <number of Down presses>
  open_menu
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
dialog_window() { xdotool search --onlyvisible --name '^Satellite URL Definition$' 2>/dev/null | head -n1; }
dialog_open() { [ -n "$(dialog_window)" ]; }
dialog_closed() { [ -z "$(dialog_window)" ]; }
# Opens "Change Satellite URLs", types the address into both address boxes
# and presses OK by its access key.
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

# --- Force Update paints the served picture ---
choose 2
wait_for 20 root_pixels_are 100 300 255,0,0 540 300 0,0,255 330 470 0,0,255 ||
  fail "the root window does not show the served picture after Force Update (see $work/root.png)"
[ -n "$(root_pixmap)" ] || fail "_XROOTPMAP_ID is not set"
log_is "File retrieved from host." 0 || fail "message.dat does not hold the success entry"
good_cloud_shown || fail "the icon is not the good cloud after a good update"

# --- the dialog's OK with a new address ---
set_address "$base/other.gif"
wait_for 20 root_pixels_are 100 300 0,192,0 540 300 0,192,0 ||
  fail "the root window does not show the new address's picture"
grep -q "^\"$base/other.gif\",\"\",\"\""$'\r'"\$" "$settings" ||
  fail "skvurl.dat does not hold the new day address: $(cat -A "$settings")"
grep -c "other.gif" "$settings" | grep -qx 2 || fail "skvurl.dat does not hold the new night address"
grep -q 'GET /other.gif' "$server_log" || fail "the server saw no request for the new address"

# --- a missing picture: bad cloud, kind 2 ---
set_address "$base/missing.gif"
kind2() { [ -f "$log" ] && [ "$(sed -n '2p' "$log" | tr -d '\r')" = 2 ] && grep -q '^[^-]*- Getconfig: ' "$log"; }
wait_for 20 kind2 || fail "a 404 did not leave a kind 2 Getconfig entry"
wait_for 10 bad_cloud_shown || fail "a 404 did not show the bad cloud"
root_pixels_are 100 300 0,192,0 || fail "a failed fetch changed the wallpaper"

# --- a web page: success entry, then the box, then the bad cloud ---
set_address "$base/page.html" &
typing=$!
box_window() { xdotool search --onlyvisible --name '^Skyvane Error$' 2>/dev/null | head -n1; }
box_open() { [ -n "$(box_window)" ]; }
wait_for 20 box_open || fail "the invalid-picture box did not appear"
wait "$typing" || fail "the dialog did not close"
log_is "File retrieved from host." 0 || fail "the success entry was not logged before the box"
wait_for 10 good_cloud_shown || fail "the good cloud was not shown before the box"
box="$(box_window)"
"$box_reference" "$work/box-expected.png" || fail "cannot draw the expected box"
box_matches() {
  import -window "$box" "$work/box.png" 2>/dev/null &&
    [ "$(compare -metric AE "$work/box.png" "$work/box-expected.png" null: 2>&1)" = 0 ]
}
wait_for 5 box_matches || fail "the box does not show the invalid-picture text (see $work/box.png)"
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
box_closed() { [ -z "$(box_window)" ]; }
wait_for 10 box_closed || fail "the box did not close"
wait_for 10 log_is "Invalid image file." 1 || fail "no kind 1 invalid-picture entry after the box"
wait_for 10 bad_cloud_shown || fail "no bad cloud after the invalid picture"
root_pixels_are 100 300 0,192,0 || fail "an invalid picture changed the wallpaper"
kill -0 "$skv_pid" || fail "skv is no longer running"
echo "PASS: Force Update, dialog OK, 404 and web page"
