#!/usr/bin/env bash
# End to end of the start-up preference stage, with skv started from copies
# of the staged application folder under Xvfb with a tray host:
#  1. a userdb without an "ADMIN" record: skv ends, message.dat holds the
#     not-found entry with kind 1, and no tray icon ever appears;
#  2. "skvrun" 0: skv ends without a log entry and without an icon;
#  3. home Tampa, 21 June 2025 in America/New_York (sunrise 6:34, so the day
#     picture starts at 7:34), the clock set by libfaketime: the first update
#     of a start at 7:32 fetches the night address, that of a start at 7:33
#     the day address (the first update runs one minute after start-up; the
#     fake clock runs ten times as fast). The local server's request log
#     tells which address each fetched.
# Usage: preference_stage_e2e.sh <staged app folder> end|daynight
#   end: cases 1 and 2; daynight: case 3.
set -euo pipefail
# shellcheck source=../../e2e/lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/desktop.sh"

staged="$1"
part="$2"

require_tools Xvfb trayer xdotool python3
faketime_lib=""
for lib in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && faketime_lib="$lib" && break
done
if [ -z "$faketime_lib" ]; then
  echo "SKIP: libfaketime is not installed (scripts/install-deps installs it)"
  exit $e2e_skip
fi
[ -x "$staged/skv" ] || { echo "SKIP: $staged/skv has not been built"; exit $e2e_skip; }

make_work skv-prefs-e2e
on_fail() {
  local f
  for f in "$work"/*/skv.log; do show_file "$f"; done
}

# make_app <name> <home name> <home state> <home type> <skvrun> <with ADMIN: 1|0>
# A copy of the staged folder with its own userdb and places database, and a
# private working folder and home for the run.
make_app() {
  local dir="$work/$1" user=GUEST
  mkdir -p "$dir"
  copy_app "$staged" "$dir/app"
  rm -f "$dir/app/database/user/userdb.mdb" "$dir/app/database/places.mdb"
  mkdir -p "$dir/home" "$dir/tmp"
  chmod 700 "$dir/home" "$dir/tmp"
  [ "$6" = 1 ] && user=ADMIN
  make_userdb "$dir/app/database/user/userdb.mdb" "$user" "$5" 0 "$2" "$3" "$4"
  python3 - "$dir/app/database/places.mdb" <<'PY'
import sqlite3, sys
places = sqlite3.connect(sys.argv[1])
places.executescript('''
CREATE TABLE cities (name TEXT(50), state TEXT(2), latitude SINGLE, longtitude SINGLE,
  flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "cities/Primarykey" ON cities (name COLLATE NOCASE, state COLLATE NOCASE);
INSERT INTO cities VALUES ('Tampa', 'FL', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
''')
places.commit()
PY
}

# start_app <name> [environment assignments...]: starts skv of that folder
# with its own home and working folder; skv_pid is its PID.
start_app() {
  local dir="$work/$1"
  shift
  start_skv "$dir/app" "$dir/skv.log" HOME="$dir/home" TMPDIR="$dir/tmp" \
    XDG_RUNTIME_DIR="$dir/home" "$@"
}

start_desktop 1024x768
# Sanitizer builds: libfaketime is preloaded before the sanitizer runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"

# Runs skv of a folder until it ends by itself (20 s at most); fails when a
# tray icon shows meanwhile.
expect_end_without_icon() {
  local name="$1" tries=200
  start_app "$name"
  while skv_running && ((tries-- > 0)); do
    [ -z "$(skv_windows)" ] || fail "$name: a tray icon appeared"
    sleep 0.1
  done
  skv_running && fail "$name: skv is still running"
  expect_exit_zero "($name)"
}

if [ "$part" = end ]; then
# --- 1. no ADMIN record ---
make_app noadmin Tampa FL T -1 0
expect_end_without_icon noadmin
log="$work/noadmin/app/temp/message.dat"
[ -f "$log" ] || fail "noadmin: no message.dat"
line1="$(sed -n 1p "$log")" line2="$(sed -n 2p "$log")"
[[ "$line1" == *"- SKV - ADMIN User Preference record not found, ending signon."$'\r' ]] ||
  fail "noadmin: message.dat line 1 is: $(cat -A "$log")"
[ "$line2" = $'1\r' ] || fail "noadmin: message kind is not 1: $(cat -A "$log")"
echo "ok: no ADMIN record ends with the log entry and no icon"

# --- 2. run flag 0 ---
make_app norun Tampa FL T 0 1
expect_end_without_icon norun
[ ! -e "$work/norun/app/temp/message.dat" ] || fail "norun: skv wrote $(cat "$work/norun/app/temp/message.dat")"
echo "ok: skvrun 0 ends silently"
echo "PASS: a missing record or a run flag of 0 ends skv at start-up"
exit 0
fi

# --- 3. day and night by the sunrise at home ---
# Every address is a 1 x 1 GIF; the server's request log tells which one
# each skv fetched.
mkdir -p "$work/www/before" "$work/www/after"
python3 - "$work/www" <<'PY'
import sys
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
       b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
for run in ("before", "after"):
    for picture in ("day", "night"):
        with open(f"{sys.argv[1]}/{run}/{picture}.gif", "wb") as f:
            f.write(GIF)
PY
start_web_server "$work/www"

for run in before after; do
  make_app "$run" Tampa FL T -1 1
  printf '"%s/%s/day.gif","",""\r\n"%s/%s/night.gif","",""\r\n' \
    "$server_url" "$run" "$server_url" "$run" >"$work/$run/tmp/skvurl.dat"
done
start_app before TZ=America/New_York LD_PRELOAD="$faketime_lib" FAKETIME="@2025-06-21 07:32:00 x10"
start_app after TZ=America/New_York LD_PRELOAD="$faketime_lib" FAKETIME="@2025-06-21 07:33:00 x10"
# The path of the first request for /<run>/.
first_request() { sed -n "s|.*\"GET \(/$1/[^ ]*\) .*|\1|p" "$server_log" | head -n1; }
fetched() { [ -n "$(first_request before)" ] && [ -n "$(first_request after)" ]; }
no_updates() { grep -q "updates are not available in this build" "$work/before/skv.log"; }
wait_for 40 eval "fetched || no_updates" || true
if ! fetched; then
  if no_updates; then
    echo "SKIP: this skv was built without the update cycle"
    exit $e2e_skip
  fi
  fail "no first update within 40 s; requests: $(cat "$server_log")"
fi
first_before="$(first_request before)"
first_after="$(first_request after)"
[ "$first_before" = /before/night.gif ] || fail "at 7:33 skv fetched $first_before, not the night picture"
[ "$first_after" = /after/day.gif ] || fail "at 7:34 skv fetched $first_after, not the day picture"
echo "ok: night address before sunrise + 60 minutes, day address from then on"
echo "PASS: the day window of the home chooses the picture"
