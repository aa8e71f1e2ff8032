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

staged="$1"
part="$2"
skip=77

for tool in Xvfb trayer xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit $skip
  fi
done
faketime_lib=""
for lib in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
  [ -f "$lib" ] && faketime_lib="$lib" && break
done
if [ -z "$faketime_lib" ]; then
  echo "SKIP: libfaketime is not installed (scripts/install-deps installs it)"
  exit $skip
fi
[ -x "$staged/skv" ] || { echo "SKIP: $staged/skv has not been built"; exit $skip; }

work="$(mktemp -d "${TMPDIR:-/tmp}/skv-prefs-e2e-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${KEEP_E2E_WORK:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/*/skv.log; do [ -f "$f" ] && { echo "--- $f:"; cat "$f"; }; done
  exit 1
}

wait_for() {
  local seconds="$1"; shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# make_app <name> <home name> <home state> <home type> <skvrun> <with ADMIN: 1|0>
# A copy of the staged folder with its own userdb and places database, and a
# private working folder and home for the run.
make_app() {
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -a "$staged" "$dir/app"
  rm -f "$dir/app/temp/message.dat" "$dir/app/database/user/userdb.mdb" \
    "$dir/app/database/places.mdb"
  mkdir -p "$dir/home" "$dir/tmp"
  chmod 700 "$dir/home" "$dir/tmp"
  python3 - "$dir/app/database" "$2" "$3" "$4" "$5" "$6" <<'PY'
import sqlite3, sys
folder, hname, hstate, htype, skvrun, with_admin = sys.argv[1:]
db = sqlite3.connect(folder + "/user/userdb.mdb")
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
''')
user = "ADMIN" if with_admin == "1" else "GUEST"
db.execute('INSERT INTO "user preferences" VALUES (?, 1, 15, 0, 0, 0, 0, 0, "", "", "0", "", "", '
           '0, 0, 0, 0, ?, ?, ?)', (user, hname, hstate, htype))
db.execute("INSERT INTO up2 VALUES (?, ?)", (user, int(skvrun)))
db.commit()
places = sqlite3.connect(folder + "/places.mdb")
places.executescript('''
CREATE TABLE cities (name TEXT(50), state TEXT(2), latitude SINGLE, longtitude SINGLE,
  flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "cities/Primarykey" ON cities (name COLLATE NOCASE, state COLLATE NOCASE);
INSERT INTO cities VALUES ('Tampa', 'FL', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
''')
places.commit()
PY
}

# start_skv <name> [environment assignments...]: starts skv of that folder
# and leaves its process id in skv_pid.
start_skv() {
  local dir="$work/$1"; shift
  env HOME="$dir/home" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/home" "$@" \
    "$dir/app/skv" >"$dir/skv.log" 2>&1 &
  skv_pid=$!
  pids+=($skv_pid)
}

skv_windows() { xdotool search --onlyvisible --class skv 2>/dev/null || true; }

# --- X server and tray host ---
exec 3>"$work/display"
Xvfb -noreset -nolisten tcp -displayfd 3 -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP SESSION_MANAGER
# Sanitizer builds: libfaketime is preloaded before the sanitizer runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
trayer --edge top --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 10 xdotool search --onlyvisible --class trayer || fail "trayer did not start"

# Runs skv of a folder until it ends by itself (20 s at most); fails when a
# tray icon shows meanwhile.
expect_end_without_icon() {
  local name="$1" pid
  start_skv "$name"
  pid=$skv_pid
  local tries=200
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do
    [ -z "$(skv_windows)" ] || fail "$name: a tray icon appeared"
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$name: skv is still running"
  set +e
  wait "$pid"
  local status=$?
  set -e
  ((status == 0)) || fail "$name: skv exited with $status"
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
python3 - "$work/requests.log" >"$work/server.out" 2>&1 <<'PY' &
import http.server, sys
# A 1 x 1 GIF: whatever address is asked for, the answer is a picture.
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
       b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
log = open(sys.argv[1], "a", buffering=1)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        log.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "image/gif")
        self.send_header("Content-Length", str(len(GIF)))
        self.end_headers()
        self.wfile.write(GIF)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
PY
pids+=($!)
wait_for 10 grep -q '^PORT ' "$work/server.out" || fail "the test server did not start"
port="$(awk '/^PORT /{print $2}' "$work/server.out")"
touch "$work/requests.log"

for run in before after; do
  make_app "$run" Tampa FL T -1 1
  printf '"http://127.0.0.1:%s/%s/day.gif","",""\r\n"http://127.0.0.1:%s/%s/night.gif","",""\r\n' \
    "$port" "$run" "$port" "$run" >"$work/$run/tmp/skvurl.dat"
done
start_skv before TZ=America/New_York LD_PRELOAD="$faketime_lib" FAKETIME="@2025-06-21 07:32:00 x10"
start_skv after TZ=America/New_York LD_PRELOAD="$faketime_lib" FAKETIME="@2025-06-21 07:33:00 x10"
fetched() { grep -q "^/before/" "$work/requests.log" && grep -q "^/after/" "$work/requests.log"; }
no_updates() { grep -q "updates are not available in this build" "$work/before/skv.log"; }
wait_for 40 eval "fetched || no_updates" || true
if ! fetched; then
  if no_updates; then
    echo "SKIP: this skv was built without the update cycle"
    exit $skip
  fi
  fail "no first update within 40 s; requests: $(cat "$work/requests.log")"
fi
first_before="$(grep -m1 '^/before/' "$work/requests.log")"
first_after="$(grep -m1 '^/after/' "$work/requests.log")"
[ "$first_before" = /before/night.gif ] || fail "at 7:33 skv fetched $first_before, not the night picture"
[ "$first_after" = /after/day.gif ] || fail "at 7:34 skv fetched $first_after, not the day picture"
echo "ok: night address before sunrise + 60 minutes, day address from then on"
echo "PASS: the day window of the home chooses the picture"
