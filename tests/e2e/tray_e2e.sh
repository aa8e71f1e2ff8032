#!/usr/bin/env bash
# End to end under Xvfb with an XEmbed tray host: skv started from a copy of
# the staged application folder shows the good cloud in the tray, opens its
# menu with the four captions when the right button is released (not when it
# is pressed; left and double clicks open nothing), keeps running after
# "Quit", and after "End Skyvane" exits 0 having written skvurl.dat and
# removed its icon.
# Usage: tray_e2e.sh <staged app folder> <menu_reference program>
set -euo pipefail

staged="$1"
menu_reference="$2"
skip=77

for tool in Xvfb trayer xdotool import compare convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit $skip
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/skv-e2e-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${KEEP_E2E_WORK:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/skv.log" ] && { echo "--- skv output:"; cat "$work/skv.log"; }
  exit 1
}

# Polls a command every 0.1 s until it succeeds or the seconds run out.
wait_for() {
  local seconds="$1"; shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# --- the application folder, with a private home for the working folder ---
cp -a "$staged" "$work/app"
rm -f "$work/app/temp/message.dat"
mkdir -p "$work/home" "$work/cache" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
userdb="$work/app/database/user/userdb.mdb"
if [ ! -f "$userdb" ]; then
  # The staged folder has no default databases yet: give skv the smallest
  # preference database that lets it run (ADMIN record, run flag on, no home).
  echo "note: the staged folder has no $userdb; using a minimal one"
  python3 - "$userdb" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript('''
CREATE TABLE "user preferences" (userid TEXT(50), kelpoll SMALLINT, kelpollinterval SMALLINT,
  kelpoll2 SMALLINT, kelpollinterval2 SMALLINT, kelpoll3 SMALLINT, kelpollinterval3 SMALLINT,
  kelpollhangup SMALLINT, kelproxyidaddress TEXT(50), kelproxyidname TEXT(50),
  kelproxyport TEXT(50), kelproxyuserid TEXT(50), kelproxypw TEXT(50), kelproxyauto SMALLINT,
  kelproxytunnel SMALLINT, kelproxytype SMALLINT, kelstarttimer SMALLINT, hname TEXT(50),
  hstate TEXT(50), htype TEXT(50));
CREATE UNIQUE INDEX "user preferences/userpref index" ON "user preferences" (userid COLLATE NOCASE);
CREATE TABLE up2 (userid TEXT(50), skvrun SMALLINT);
CREATE UNIQUE INDEX "up2/userid" ON up2 (userid COLLATE NOCASE);
INSERT INTO "user preferences" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', '', '', '',
  0, 0, 0, 0, '', '', '');
INSERT INTO up2 VALUES ('ADMIN', -1);
''')
db.commit()
PY
fi
settings="$work/cache/skyvane/tmp/skvurl.dat"

# --- X server and tray host ---
exec 3>"$work/display"
Xvfb -noreset -nolisten tcp -displayfd 3 -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CURRENT_DESKTOP TMPDIR SESSION_MANAGER

trayer --edge top --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 10 xdotool search --onlyvisible --class trayer || fail "trayer did not start"

# --- start skv and find its icon ---
QT_LOGGING_RULES="${SKV_E2E_QT_LOGGING:-}" "$work/app/skv" >"$work/skv.log" 2>&1 &
skv_pid=$!
pids+=($skv_pid)
skv_running() {
  local state
  state="$(ps -o stat= -p "$skv_pid" 2>/dev/null)" && [[ "$state" != Z* ]]
}
skv_windows() { xdotool search --onlyvisible --class skv 2>/dev/null || true; }
has_icon() { [ -n "$(skv_windows)" ]; }
wait_for 30 has_icon || fail "no tray icon window of skv appeared"
icon="$(skv_windows | head -n1)"
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))

# The good cloud: white body with a blue-grey edge, and no red of the bad cloud.
# Prints "r g b" for every pixel of a picture.
colours() {
  convert "$1" -depth 8 txt:- | sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
icon_verdict=""
good_cloud_shown() {
  import -window "$icon" "$work/icon.png" || return 1
  local white bluish reddish
  white=$(colours "$work/icon.png" | awk '$1 == 255 && $2 == 255 && $3 == 255 { n++ } END { print n + 0 }')
  bluish=$(colours "$work/icon.png" | awk '$3 > $1 + 30 { n++ } END { print n + 0 }')
  reddish=$(colours "$work/icon.png" | awk '$1 > $2 + 100 { n++ } END { print n + 0 }')
  icon_verdict="$white white, $bluish blue-grey, $reddish red pixels"
  ((white >= 60 && bluish >= 5 && reddish == 0))
}
# The icon window may be mapped before it is painted.
wait_for 10 good_cloud_shown || fail "the icon is not the good cloud ($icon_verdict)"
[ ! -e "$settings" ] || fail "skvurl.dat exists before the first shutdown"

# --- the menu ---
menu_window() { skv_windows | grep -vx "$icon" | head -n1; }
menu_open() { [ -n "$(menu_window)" ]; }
menu_closed() { [ -z "$(menu_window)" ]; }
open_menu() {
  xdotool mousemove "$icon_x" "$icon_y" click 3
  wait_for 10 menu_open || fail "the right click opened no menu"
}
# Left clicks and a double click are ignored: no menu opens.
xdotool mousemove "$icon_x" "$icon_y" click 1
xdotool click --repeat 2 --delay 80 1
if wait_for 1 menu_open; then fail "a left click opened the menu"; fi

# The right button opens the menu when it comes up, not while it is down.
xdotool mousemove "$icon_x" "$icon_y" mousedown 3
if wait_for 1 menu_open; then
  xdotool mouseup 3
  fail "the menu opened on the right button's press"
fi
xdotool mouseup 3
wait_for 10 menu_open || fail "releasing the right button opened no menu"
"$menu_reference" "$work/menu-expected.png" || fail "cannot draw the expected menu"
menu="$(menu_window)"
# The menu may still be drawing: compare until it matches or time runs out.
menu_matches() {
  import -window "$menu" "$work/menu.png" &&
    [ "$(compare -metric AE "$work/menu.png" "$work/menu-expected.png" null: 2>&1)" = 0 ]
}
wait_for 5 menu_matches ||
  fail "the menu does not show the four captions (see $work/menu.png, kept with KEEP_E2E_WORK=1)"

# "Quit" (third item): the menu closes, nothing else happens.
xdotool key Down Down Down Return
wait_for 10 menu_closed || fail "the menu did not close after Quit"
sleep 0.5
skv_running || fail "skv ended after Quit"
[ "$(skv_windows)" = "$icon" ] || fail "the icon changed after Quit"
[ ! -e "$settings" ] || fail "Quit wrote skvurl.dat"

# "End Skyvane" (last item): the settings are saved, the icon goes, exit 0.
open_menu
xdotool key Up Return
skv_ended() { ! skv_running; }
wait_for 20 skv_ended || fail "skv did not end after End Skyvane"
set +e
wait "$skv_pid"
status=$?
set -e
((status == 0)) || fail "skv exited with $status"
[ -z "$(skv_windows)" ] || fail "the icon is still in the tray"
[ -f "$settings" ] || fail "End Skyvane did not write $settings"
lines=$(grep -c $'\r$' "$settings" || true)
((lines == 2)) || fail "skvurl.dat does not hold two CR LF lines"
grep -q '^"http://[^"]*/data/g8/latest_g8vis.gif","",""'$'\r''$' "$settings" ||
  fail "skvurl.dat does not hold the default day address: $(cat -A "$settings")"
mode=$(stat -c %a "$settings")
[ "$mode" = 600 ] || fail "skvurl.dat has mode $mode, expected 600"

# An end signal (the session ending) unloads the window as well: the settings
# file is written and skv exits 0.
rm -f "$settings"
"$work/app/skv" >>"$work/skv.log" 2>&1 &
skv_pid=$!
pids+=($skv_pid)
wait_for 30 has_icon || fail "no tray icon window after the second start"
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
set +e
wait "$skv_pid"
status=$?
set -e
((status == 0)) || fail "skv exited with $status on SIGTERM"
[ -f "$settings" ] || fail "SIGTERM did not write $settings"
echo "PASS: tray icon, clicks, menu, Quit, End Skyvane, end signal"
