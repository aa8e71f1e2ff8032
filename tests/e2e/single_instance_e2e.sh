#!/usr/bin/env bash
# End to end under Xvfb with an XEmbed tray host: while one skv runs, a second
# skv of the same user ends at once with a non-zero status and a sentence on
# stderr, and changes nothing: the settings file, the message log, the
# wallpaper and the first one's icon stay as they were; so does one started
# from another login whose private TMPDIR differs. Once the first has ended,
# skv starts again.
# Usage: single_instance_e2e.sh <staged app folder>
set -euo pipefail
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"

require_tools Xvfb trayer xdotool xprop python3 sha256sum
make_work skv-single-e2e
on_fail() {
  show_file "$work/first.log"
  show_file "$work/second.log"
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
log="$work/app/temp/message.dat"

start_desktop 640x480
use_private_home
mkdir -p "$work/cache/skyvane/tmp"
chmod 700 "$work/cache/skyvane" "$work/cache/skyvane/tmp"
printf '"http://127.0.0.1:9/day.gif","",""\r\n"http://127.0.0.1:9/night.gif","",""\r\n' >"$settings"
chmod 600 "$settings"
printf '01/02/2026 03:04:05 AM- File retrieved from host.\r\n0\r\n' >"$log"
lock="$XDG_RUNTIME_DIR/skyvane/skv.lock"

start_skv "$work/app" "$work/first.log"
first_pid=$skv_pid
find_icon
first_icon="$icon"
[ "$(tr -d '\n' <"$lock")" = "$first_pid" ] || fail "skv.lock does not name the running skv: $(cat "$lock")"

state() {
  sha256sum "$settings" "$log" | awk '{ print $1 }'
  xprop -root _XROOTPMAP_ID 2>/dev/null || true
}
before="$(state)"

# The second start: ends by itself, at once, with a sentence and status 1.
status=0
timeout 20 env "$work/app/skv" >"$work/second.out" 2>"$work/second.log" || status=$?
((status != 124)) || fail "the second skv did not end by itself"
((status != 0)) || fail "the second skv ended with status 0"
grep -q "already running for this user (process $first_pid)" "$work/second.log" ||
  fail "the second skv did not say that Skyvane already runs"

[ "$(state)" = "$before" ] || fail "the second skv changed the settings, the log or the wallpaper"

# Another login of the same user with a private TMPDIR of its own (as PAM's
# per-user temporary folders give): refused the same way.
mkdir -m 700 "$work/other-login-tmp"
status=0
timeout 20 env TMPDIR="$work/other-login-tmp" "$work/app/skv" >"$work/second.out" \
  2>"$work/other-login.log" || status=$?
((status != 124)) || fail "the skv of the other login did not end by itself"
((status != 0)) || fail "the skv of the other login runs beside the first (status 0)"
grep -q "already running for this user (process $first_pid)" "$work/other-login.log" ||
  fail "the skv of the other login did not say that Skyvane already runs: $(cat "$work/other-login.log")"
[ "$(state)" = "$before" ] || fail "the skv of the other login changed the settings, the log or the wallpaper"
skv_pid=$first_pid
skv_running || fail "the first skv ended"
[ "$(skv_windows)" = "$first_icon" ] || fail "the first skv's icon changed or a second icon appeared"
[ "$(tr -d '\n' <"$lock")" = "$first_pid" ] || fail "the second skv rewrote skv.lock"

# The first ends (as at logout); the next start is not refused.
kill -TERM "$first_pid"
wait_for 20 skv_ended || fail "the first skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"
start_skv "$work/app" "$work/third.log"
find_icon
grep -q "already running" "$work/third.log" && fail "a start after the first ended was refused"
echo "PASS: a second skv, also from a login with another TMPDIR, ends at once and changes nothing"
