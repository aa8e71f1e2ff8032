#!/usr/bin/env bash
# End to end under Xvfb with an XEmbed tray host: the running skv answers its
# user on the socket beside its lock (mode 0600): "status" tells that no
# update has run yet, then the last update's time, outcome and the picture's
# age; a request it does not know is refused with a line. skyvane-settings'
# "Skyvane" section runs "Update now" (the picture server sees the request)
# and "End Skyvane" (skv ends with status 0, its settings file is saved and
# the socket is gone).
# Usage: control_channel_e2e.sh <staged app folder>
set -euo pipefail
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
require_tools Xvfb trayer xdotool python3
[ -x "$staged/skyvane-settings" ] || fail "$staged/skyvane-settings has not been built"
make_work skv-channel-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "$work/settings.log"
  show_file "${server_log:-}"
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
mkdir -p "$work/www"
python3 - "$work/www" <<'PY'
import sys
GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
       b"\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
for name in ("day.gif", "night.gif"):
    open(f"{sys.argv[1]}/{name}", "wb").write(GIF)
PY
start_web_server "$work/www"
request_count() { grep -c '"GET /' "$server_log" || true; }

start_desktop 800x600
use_private_home
mkdir -p "$work/cache/skyvane/tmp"
chmod 700 "$work/cache/skyvane" "$work/cache/skyvane/tmp"
printf '"%s/day.gif","",""\r\n"%s/night.gif","",""\r\n' "$server_url" "$server_url" >"$settings"
chmod 600 "$settings"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"

start_skv "$work/app" "$work/skv.log"
find_icon
sock="$XDG_RUNTIME_DIR/skyvane/skv.sock"
wait_for 20 test -S "$sock" || fail "skv made no socket at $sock"
[ "$(stat -c %a "$sock")" = 600 ] || fail "the socket has mode $(stat -c %a "$sock"), not 600"

# ask <request line>: skv's reply line.
ask() {
  python3 - "$sock" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode() + b"\n")
reply = b""
while not reply.endswith(b"\n"):
    part = s.recv(1024)
    if not part:
        break
    reply += part
sys.stdout.write(reply.decode().rstrip("\n"))
PY
}
reply="$(ask status)"
[ "$reply" = $'ok status\t\t-\t' ] || fail "before any update skv says: '$reply'"
reply="$(ask reboot)"
[ "$reply" = "error unknown request; ask for status, update or end" ] ||
  fail "an unknown request got: '$reply'"
echo "ok: skv answers on its socket (mode 600) and refuses what it does not know"

# --- skyvane-settings: the Skyvane section's buttons ---
"$work/app/skyvane-settings" >"$work/settings.log" 2>&1 &
pids+=($!)
settings_window() { xdotool search --onlyvisible --name '^Skyvane Settings$' 2>/dev/null | head -n1; }
wait_for 60 eval '[ -n "$(settings_window)" ]' || fail "the settings window did not open"
win="$(settings_window)"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.5
# skv's own first update comes a minute after its start; under load the
# window may open later than that, so the fetch counted is the next one.
before=$(request_count)
xdotool key alt+s
sleep 0.5
xdotool key alt+u
wait_for 30 eval '[ "$(request_count)" -gt "$before" ]' || fail "Update now made skv fetch nothing"
status_ok() { ask status | grep -qE $'^ok status\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\t[0-9]+\tSkyvane status - OK$'; }
wait_for 20 status_ok || fail "after the update skv says: '$(ask status)'"
echo "ok: Update now fetched the picture and the status tells its time, outcome and age"

# The settings file is written at the end: tell it by its modification time.
saved_before="$(stat -c %.9Y "$settings")"
sleep 1.1
xdotool windowfocus "$win" 2>/dev/null || true
xdotool key alt+e
wait_for 20 skv_ended || fail "End Skyvane did not end skv"
expect_exit_zero "after End Skyvane"
[ ! -e "$sock" ] || fail "the socket stayed after skv ended"
[ "$(stat -c %.9Y "$settings")" != "$saved_before" ] || fail "the settings file was not saved at the end"
grep -q "^\"$server_url/day.gif\"" "$settings" || fail "the saved settings file lost its addresses"
echo "PASS: skyvane-settings updates and ends skv through its socket"
