#!/usr/bin/env bash
# End to end under Xvfb (1024 x 768) with a local picture server and a
# catalogue whose one entry is served in 320x240, 640x480 and 1280x960: the
# settings hold the entry's 320x240 address. On a metered connection (a
# stand-in NetworkManager on a private bus given as the system bus) Force
# Update asks the server for the smallest size, and a second one within the
# hour asks for nothing; without NetworkManager the next one asks for the
# smallest size that covers the screen, 1280x960, and the wallpaper shows it.
# Usage: picture_size_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
stand_in="$(cd "$(dirname "${BASH_SOURCE[0]}")/../skv/platform/qt" && pwd)/standin_network_manager.py"

require_tools Xvfb trayer xdotool import convert python3 dbus-daemon
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
  echo "SKIP: Python's GLib binding is not installed (package python3-gi)"
  exit $e2e_skip
fi
make_work skv-picture-size-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${server_log:-}"
  show_file "$work/nm.log"
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"

# --- one picture per size, each in its own colour ---
mkdir -p "$work/www/sat"
convert -size 320x240 xc:'#ff0000' "$work/www/sat/320x240.gif"
convert -size 640x480 xc:'#00c000' "$work/www/sat/640x480.gif"
convert -size 1280x960 xc:'#0000ff' "$work/www/sat/1280x960.gif"
start_web_server "$work/www"
base="$server_url"
cat >"$work/app/database/catalogue.json" <<JSON
{"entries": [{"id": "local", "name": "Local", "credit": "Test",
  "region": {"south": 24, "west": -104, "north": 50, "east": -66},
  "day": "$base/sat/320x240.gif", "night": "$base/sat/320x240.gif",
  "width": 320, "height": 240,
  "sizes": {"in": "path", "offered": ["320x240", "640x480", "1280x960"]}}]}
JSON

# --- a private bus as the system bus ---
dbus-daemon --session --nofork --nopidfile --print-address=1 >"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_for 20 test -s "$work/bus" || fail "dbus-daemon did not start"
DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SYSTEM_BUS_ADDRESS

start_desktop 1024x768
use_private_home
mkdir -p "$work/cache/skyvane/tmp"
chmod 700 "$work/cache/skyvane" "$work/cache/skyvane/tmp"
printf '"%s","",""\r\n"%s","",""\r\n' "$base/sat/320x240.gif" "$base/sat/320x240.gif" >"$settings"
chmod 600 "$settings"

start_skv "$work/app" "$work/skv.log"
find_icon
force_update() {
  open_menu
  xdotool key Down Down Return
}
requests_for() { grep -c "GET /sat/$1 " "$server_log" || true; }
asked_for() { [ "$(requests_for "$1")" -ge 1 ]; }

# --- metered: the smallest size, then nothing within the hour ---
/usr/bin/python3 "$stand_in" "$DBUS_SYSTEM_BUS_ADDRESS" 1 >"$work/nm.out" 2>"$work/nm.log" &
nm_pid=$!
pids+=("$nm_pid")
wait_for 20 grep -qx ready "$work/nm.out" || fail "the stand-in NetworkManager did not start"
force_update
wait_for 30 asked_for 320x240.gif || fail "a metered update did not ask for the smallest size"
force_update
# The stand-in goes, and with it the metered connection: the update after it
# is an ordinary one, and the one before it must have asked for nothing.
sleep 5
kill "$nm_pid"
wait "$nm_pid" 2>/dev/null || true

# --- unmetered: the size that covers the screen ---
force_update
wait_for 30 asked_for 1280x960.gif || fail "an update did not ask for the size that covers the screen"
[ "$(requests_for 320x240.gif)" = 1 ] || fail "a second metered update within the hour fetched again"
[ "$(requests_for 640x480.gif)" = 0 ] || fail "a size that does not cover the screen was fetched"
blue_root() {
  import -window root "$work/root.png" 2>/dev/null &&
    [ "$(colours "$work/root.png" -crop 1x1+512+384 | tr ' ' ,)" = 0,0,255 ]
}
wait_for 20 blue_root || fail "the wallpaper does not show the 1280x960 picture (see $work/root.png)"
grep -q "^\"$base/sat/320x240.gif\"" "$settings" || fail "the settings file's address was changed"
echo "PASS"
