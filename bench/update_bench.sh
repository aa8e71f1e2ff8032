#!/usr/bin/env bash
# Times the whole update, from "Force Update" chosen in the tray menu to the
# new wallpaper on the root window (its pixmap replaced), for a 5424 x 5424
# JPEG served on 127.0.0.1 to a 1024 x 768 screen (Xvfb with trayer, no
# desktop), against `curl` + `djpeg -bmp` of the same address (target:
# within 1.3 times). Medians of the rounds. Also the bytes a day (an update
# every quarter hour) of the picture sizes of a geostationary source: the one
# a 1920 x 1080 screen gets against the largest.
# Not a test: run by hand on a release build's staged folder.
# Usage: update_bench.sh <staged app folder> [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e" && pwd)"
# shellcheck source=../tests/e2e/lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=../tests/e2e/lib/desktops.sh
source "$here/lib/desktops.sh"
rounds="${2:-5}"
require_packages Xvfb:xvfb trayer:trayer xdotool:xdotool convert:imagemagick xprop:x11-utils \
  djpeg:libjpeg-turbo-progs curl:curl
make_work skv-update-bench
on_fail() { show_file "$work/skv.log"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
mkdir -p "$work/www"
source_picture=/usr/share/xplanet/images/earth.jpg  # from xplanet-images
convert "$source_picture" -resize '5424x5424!' -quality 90 "$work/www/disk.jpg"
start_web_server "$work/www"
address="$server_url/disk.jpg"

# The reference: download and decode to a bitmap.
for _ in $(seq "$rounds"); do
  start=$(now)
  curl -s -o "$work/ref.jpg" "$address"
  djpeg -bmp "$work/ref.jpg" >"$work/ref.bmp"
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f\n", a - b }'
done | median >"$work/reference"

start_desktop 1024x768
use_private_home
mkdir -p "$(dirname "$settings")"
chmod 700 "$(dirname "$(dirname "$settings")")" "$(dirname "$settings")"
printf '"%s","",""\r\n"%s","",""\r\n' "$address" "$address" >"$settings"
start_skv "$work/app" "$work/skv.log"
find_icon
root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | awk '{ print $NF }'; }
for _ in $(seq "$rounds"); do
  before="$(root_pixmap)"
  open_menu
  xdotool key Down Down Return
  start=$(now)
  changed() { [ "$(root_pixmap)" != "$before" ]; }
  wait_for 120 changed || fail "the wallpaper did not change"
  awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f\n", a - b }'
  sleep 1
done | median >"$work/skv"
read -r ours <"$work/skv"
read -r reference <"$work/reference"
echo "whole update, 5424 x 5424 JPEG to 1024 x 768: skv ${ours} s, curl + djpeg -bmp ${reference} s" \
  "= $(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", a / b }') x (target 1.3)"

# Bytes a day: one picture a quarter hour, a stand-in picture of each size.
# A 1920 x 1080 screen gets 2500 x 1500 of a US sector (largest 5000 x 3000)
# and 5424 x 5424 of a full disk (largest 10848 x 10848).
for size in 2500x1500 5000x3000 5424x5424 10848x10848; do
  convert "$source_picture" -resize "${size}!" -quality 90 "$work/size.jpg"
  bytes=$(stat -c %s "$work/size.jpg")
  echo "$size: $((bytes / 1024)) KiB a picture, $((bytes * 96 / 1048576)) MiB a day"
done
