#!/usr/bin/env bash
# skyvane-settings and skv together under Xvfb, at a faked clock (16:45 on
# 21 June, US Pacific time) that is night by Tampa's sun and day by
# Portland's. skv starts at home in Tampa and fetches the night picture;
# skyvane-settings is typed "Portland, OR" and applied; the preference
# database then holds Portland/OR/T and skv, restarted with --update-now,
# fetches the day picture at once and logs its arrival. A skv that holds its
# lock is restarted by skyvane-settings; one that does not is ended and
# started again by this script.
# Usage: settings_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
require_tools Xvfb trayer xdotool python3 sqlite3
faketime_lib=""
for lib in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && faketime_lib="$lib" && break
done
[ -n "$faketime_lib" ] || { echo "SKIP: libfaketime is not installed (scripts/install-deps installs it)"; exit $e2e_skip; }
[ -x "$staged/skyvane-settings" ] || fail "$staged/skyvane-settings has not been built"

make_work skv-settings-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "$work/settings.log"
  show_file "${server_log:-}"
}

copy_app "$staged" "$work/app"
userdb="$work/app/database/user/userdb.mdb"
rm -f "$userdb"
make_userdb "$userdb" ADMIN -1 0 Tampa FL T

# An 800x600 screen gets the catalogue's 1250x750 size, the smallest that covers it.
www="$work/www"
for sat in GOES19 GOES18; do
  mkdir -p "$www/$sat/ABI/CONUS/GEOCOLOR" "$www/$sat/ABI/CONUS/13"
  python3 - "$www/$sat/ABI/CONUS" <<'PY'
import sys
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
       b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
for kind in ("GEOCOLOR", "13"):
    open(f"{sys.argv[1]}/{kind}/1250x750.jpg", "wb").write(GIF)
PY
done
start_web_server "$www"
sed -i "s|https://cdn.star.nesdis.noaa.gov|$server_url|g" "$work/app/database/catalogue.json"

start_desktop 800x600
use_private_home
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
clock=(TZ=America/Los_Angeles LD_PRELOAD="$faketime_lib" FAKETIME="@2026-06-21 16:45:00 x10")

requests() { sed -n 's|.*"GET \(/[^ ]*\) .*|\1|p' "$server_log"; }
request_count() { requests | wc -l; }

start_skv "$work/app" "$work/skv.log" "${clock[@]}"
wait_for 60 eval '[ "$(request_count)" -ge 1 ]' || fail "skv made no first update"
[ "$(requests | tail -n1)" = /GOES19/ABI/CONUS/13/1250x750.jpg ] ||
  fail "at home in Tampa skv fetched $(requests | tail -n1), not the GOES-19 night picture"
echo "ok: in Tampa at 16:45 Pacific time skv shows the night picture"

# --- skyvane-settings: type the new home, apply ---
env "${clock[@]}" "$work/app/skyvane-settings" >"$work/settings.log" 2>&1 &
settings_pid=$!
pids+=("$settings_pid")
settings_window() { xdotool search --onlyvisible --name '^Skyvane Settings$' 2>/dev/null | head -n1; }
wait_for 60 eval '[ -n "$(settings_window)" ]' || fail "the settings window did not open"
win="$(settings_window)"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.5
before=$(request_count)
# The log's dated line can repeat under a fixed clock: tell a new entry by the
# file's modification time, which the kernel sets from the real clock.
log_before="$(stat -c %.9Y "$work/app/temp/message.dat" 2>/dev/null || echo none)"
xdotool key ctrl+a
xdotool type --delay 20 "Portland, OR"
xdotool key Escape Return
sleep 0.5
xdotool key alt+a
home_is_portland() {
  [ "$(sqlite3 "$userdb" "SELECT hname || '/' || hstate || '/' || htype FROM \"user preferences\"")" = Portland/OR/T ]
}
wait_for 30 home_is_portland || fail "the preference database does not hold Portland/OR/T"
echo "ok: Apply stored Portland/OR/T"

if [ -e "$XDG_RUNTIME_DIR/skyvane/skv.lock" ]; then
  # skv holds its lock: skyvane-settings ends it and starts it again.
  wait_for 30 skv_ended || fail "skyvane-settings did not end the running skv"
else
  echo "note: this skv keeps no lock; the script restarts it"
  kill -TERM "$skv_pid"
  wait_for 30 skv_ended || fail "skv did not end on SIGTERM"
  start_skv "$work/app" "$work/skv.log" "${clock[@]}"
fi
day_fetched() { requests | tail -n +$((before + 1)) | grep -qx /GOES19/ABI/CONUS/GEOCOLOR/1250x750.jpg; }
wait_for 60 day_fetched || fail "after the restart skv did not fetch the day picture; requests: $(requests | tr '\n' ' ')"
lock="$XDG_RUNTIME_DIR/skyvane/skv.lock"
if [ -s "$lock" ] && [ -r "/proc/$(head -n1 "$lock")/cmdline" ]; then
  tr '\0' ' ' <"/proc/$(head -n1 "$lock")/cmdline" | grep -q -- '--update-now' ||
    fail "skyvane-settings did not ask the skv it started for its first update at once"
  echo "ok: the skv started by Apply was asked for its first update at once"
fi
arrived() {
  local entry
  [ "$(stat -c %.9Y "$work/app/temp/message.dat" 2>/dev/null || echo none)" != "$log_before" ] ||
    return 1
  entry="$(head -n1 "$work/app/temp/message.dat" 2>/dev/null)" || return 1
  [[ "$entry" == *"File retrieved from host."* ]]
}
wait_for 60 arrived || fail "skv's message log does not say that the picture arrived: $(cat "$work/app/temp/message.dat" 2>/dev/null)"
echo "ok: skv's message log, which the settings window reads, says the picture arrived"
# A skv that skyvane-settings started is no child of this script: end it on exit too.
if [ -s "$lock" ] && ! skv_running; then pids+=("$(head -n1 "$lock")"); fi
echo "PASS: with the home in Portland, skv shows the day picture at the same hour"
