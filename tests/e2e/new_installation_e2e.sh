#!/usr/bin/env bash
# A new installation at Tampa (the default preference database's home), with
# no settings file: the first update fetches the GOES-19 continental-US day
# picture that the catalogue offers for that home, from a local server that
# serves the catalogue's paths, and the wallpaper shows it. The clock is
# faked to midday in Tampa, sped up so that the first tick comes early.
# Usage: new_installation_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
require_tools Xvfb trayer xdotool import convert python3
faketime_lib=""
for lib in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && faketime_lib="$lib" && break
done
[ -n "$faketime_lib" ] || { echo "SKIP: libfaketime is not installed (scripts/install-deps installs it)"; exit $e2e_skip; }
[ -f "$staged/database/catalogue.json" ] || fail "the staged folder has no database/catalogue.json"

make_work skv-new-installation-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${server_log:-}"
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"

# The catalogue's picture server, here on 127.0.0.1: the same paths, a
# different colour for every picture so the wallpaper tells which was fetched.
# A 640x480 screen gets the catalogue's 1250x750 size, the smallest that covers it.
www="$work/www"
mkdir -p "$www/GOES19/ABI/CONUS/GEOCOLOR" "$www/GOES19/ABI/CONUS/13" \
  "$www/GOES18/ABI/CONUS/GEOCOLOR" "$www/GOES18/ABI/CONUS/13"
convert -size 250x150 xc:'#20a040' "$www/GOES19/ABI/CONUS/GEOCOLOR/1250x750.jpg"
convert -size 250x150 xc:'#000000' "$www/GOES19/ABI/CONUS/13/1250x750.jpg"
convert -size 250x150 xc:'#ff0000' "$www/GOES18/ABI/CONUS/GEOCOLOR/1250x750.jpg"
convert -size 250x150 xc:'#0000ff' "$www/GOES18/ABI/CONUS/13/1250x750.jpg"
start_web_server "$www"
sed -i "s|https://cdn.star.nesdis.noaa.gov|$server_url|g" "$work/app/database/catalogue.json"

start_desktop 640x480
use_private_home
[ ! -e "$settings" ] || fail "the private home already holds a settings file"

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
# Midday in Tampa on 21 June; ten times as fast, so the first tick (60 s) comes after 6 s.
start_skv "$work/app" "$work/skv.log" TZ=America/New_York LD_PRELOAD="$faketime_lib" \
  FAKETIME="@2026-06-21 12:00:00 x10"

first_request() { sed -n 's|.*"GET \(/[^ ]*\) .*|\1|p' "$server_log" | head -n1; }
fetched() { [ -n "$(first_request)" ]; }
wait_for 60 fetched || fail "no update within 60 s"
[ "$(first_request)" = /GOES19/ABI/CONUS/GEOCOLOR/1250x750.jpg ] ||
  fail "the first update fetched $(first_request)"

# JPEG colours are close, not exact.
root_is_green() {
  import -window root "$work/root.png" 2>/dev/null || return 1
  convert "$work/root.png" -crop 1x1+320+400 -depth 8 txt:- |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ exit !($1 < 60 && $2 > 130 && $2 < 190 && $3 < 100) }'
}
wait_for 30 root_is_green || fail "the wallpaper does not show the GOES-19 day picture (see $work/root.png)"
echo "PASS: a new installation at Tampa shows the GOES-19 continental-US day picture"
