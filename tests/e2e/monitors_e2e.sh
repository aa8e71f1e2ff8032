#!/usr/bin/env bash
# Two monitors on a bare X server (Xvfb made into two RandR monitors side by
# side, an XEmbed tray host, no desktop): "Force Update" chosen by a
# right-click and keys paints the picture fitted into each monitor, aspect
# kept, with black bars around it and between the monitors.
# Usage: monitors_e2e.sh <staged app folder>
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=lib/desktops.sh
source "$here/lib/desktops.sh"

require_packages Xvfb:xvfb trayer:trayer xdotool:xdotool import:imagemagick \
  xrandr:x11-xserver-utils python3:python3
make_work skv-monitors-e2e
on_fail() { show_file "$work/skv.log"; }

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
start_desktop 1280x480
use_private_home
for monitor in "left 640/0x480/0+0+0 screen" "right 640/0x480/0+640+0 none"; do
  # shellcheck disable=SC2086  # the words are xrandr's arguments
  xrandr --setmonitor $monitor >/dev/null || fail "xrandr cannot make the monitors"
done

# A tall picture (1:2, left half red, right half blue): 240 x 480 in each
# monitor, x 200..439 and 840..1079, black elsewhere.
mkdir -p "$work/www"
convert -size 60x240 xc:'#ff0000' -size 60x240 xc:'#0000ff' +append "$work/www/sat.gif"
start_web_server "$work/www"
mkdir -p "$(dirname "$settings")"
chmod 700 "$(dirname "$(dirname "$settings")")" "$(dirname "$settings")"
printf '"%s","",""\r\n"%s","",""\r\n' "$server_url/sat.gif" "$server_url/sat.gif" >"$settings"

start_skv "$work/app" "$work/skv.log"
find_icon
open_menu
start=$(now)
xdotool key Down Down Return

check "the left monitor's centre shows the picture" \
  wait_for 20 screen_shows 300 240 255,0,0 340 240 0,0,255
timing picture_drawn "$start"
check "the right monitor's centre shows the picture" screen_shows 940 240 255,0,0 980 240 0,0,255
check "the bars beside each picture are black" \
  screen_shows 100 240 0,0,0 520 240 0,0,0 740 240 0,0,0 1180 240 0,0,0
check "the bars between the monitors are black" screen_shows 600 400 0,0,0 680 400 0,0,0
check "the picture is not one fit across both monitors" screen_shows 640 240 0,0,0
echo "PASS: two monitors $(paste -sd' ' "$work/timings")"
