#!/usr/bin/env bash
# skv on a private session bus under Xvfb with a stand-in desktop
# notification service that records every Notify: without a tray host skv
# sends exactly one notification naming Skyvane within 20 s (and no second
# one), and the action it offers starts Skyvane Settings from its folder;
# with a tray host (trayer) there is none; with no notification service at
# all skv says so in one sentence and keeps running.
# Usage: notification_e2e.sh <staged app folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=lib/desktops.sh
source "$here/lib/desktops.sh"

require_packages Xvfb:xvfb trayer:trayer xdotool:xdotool dbus-daemon:dbus convert:imagemagick \
  /usr/bin/python3:python3
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
  echo "SKIP: the stand-in notification service needs python3-gi (scripts/install-deps installs it)"
  exit "$e2e_skip"
fi
make_work skv-notification-e2e
on_fail() { show_file "$work/skv.log"; show_file "$work/notify.log"; show_file "$work/service.log"; }

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
# Skyvane Settings as the action starts it: a stand-in that says it ran.
cat >"$work/app/skyvane-settings" <<EOF2
#!/bin/sh
echo started >>'$work/settings-started'
EOF2
chmod +x "$work/app/skyvane-settings"
start_x_session 640x480
serve_pictures

# start_service: the stand-in service, recording into notify.log; it chooses
# "settings" on every notification that offers it.
start_service() {
  : >"$work/service.log"
  "$here/notification_service.py" "$work/notify.log" --choose settings >"$work/service.log" 2>&1 &
  service_pid=$!
  pids+=("$service_pid")
  wait_for 20 grep -q ready "$work/service.log" || fail "the stand-in notification service did not start"
}
notices() { grep -c '"app_name": "Skyvane"' "$work/notify.log" 2>/dev/null || true; }
notified_once() { [ "$(notices)" = 1 ]; }
end_skv() {
  kill "$skv_pid"
  wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
}
without_tray="skv: no system tray is running yet"
no_service="skv: the desktop cannot show Skyvane's notification (no notification service runs on the session bus)"

# No tray host: one notice, its action opens Skyvane Settings.
start_service
start=$(now)
start_skv "$work/app" "$work/skv.log"
check "skv says on stderr that no tray runs" wait_for 20 skv_said "$without_tray"
check "one notification naming Skyvane arrives within 20 s" wait_for 20 notified_once
timing notified "$start"
check "it says what Skyvane does and names Skyvane Settings" \
  grep -q 'every quarter hour.*Skyvane Settings' "$work/notify.log"
check "it offers the action that opens Skyvane Settings" \
  grep -qF '"settings", "Open Skyvane Settings"' "$work/notify.log"
check "choosing the action starts Skyvane Settings" wait_for 10 test -s "$work/settings-started"
sleep 3
check "and no second notification follows" notified_once
check "skv keeps running" skv_running
end_skv

# A tray host in time: no notice.
: >"$work/notify.log"
trayer --edge top --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
pids+=("$trayer_pid")
wait_for 20 xdotool search --onlyvisible --class trayer || fail "trayer did not start"
start_skv "$work/app" "$work/skv.log"
check "with a tray host the cloud docks into it" find_icon
sleep 12
check "and no notification is sent" test "$(notices)" = 0
end_skv
kill "$trayer_pid"
wait_for 10 sh -c "! xdotool search --onlyvisible --class trayer" || fail "trayer did not end"

# No notification service: one sentence, skv keeps running.
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
start_skv "$work/app" "$work/skv.log"
check "without a notification service skv says so once" wait_for 20 skv_said "$no_service"
check "in one sentence" test "$(said_count "$no_service")" = 1
check "and keeps running" skv_running
end_skv
echo "PASS: notification $(paste -sd' ' "$work/timings")"
