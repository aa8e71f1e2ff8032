#!/usr/bin/env bash
# End to end under Xvfb with an XEmbed tray host: while start-up waits in its
# read-error box (a broken settings file), the tray menu opens, but "Force
# Update" fetches nothing and "Change Satellite URLs" opens no dialog; once
# the box is closed start-up finishes with the catalogue's pictures, and the
# two commands run then: the update fetches the catalogue's picture and the
# dialog shows it. "End Skyvane" during the box ends skv at once.
# Usage: startup_box_e2e.sh <staged app folder>
set -euo pipefail
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
require_tools Xvfb trayer xdotool python3
make_work skv-startup-box-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${server_log:-}"
  show_file "$work/app/temp/message.dat" -A
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
[ -f "$work/app/database/catalogue.json" ] || fail "the staged folder has no database/catalogue.json"
mkdir -p "$work/www"
start_web_server "$work/www"
# Every picture of the catalogue comes from the local server (a 404 is
# enough: the request shows that an update ran).
sed -i "s|https://[^/\"]*|$server_url|g" "$work/app/database/catalogue.json"

start_desktop 800x600
use_private_home
log="$work/app/temp/message.dat"
mkdir -p "$(dirname "$settings")"
chmod 700 "$work/cache/skyvane" "$(dirname "$settings")"

read_error_box() { xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n1; }
box_open() { [ -n "$(read_error_box)" ]; }
box_closed() { [ -z "$(read_error_box)" ]; }
dialog_window() { xdotool search --onlyvisible --name '^Satellite URL Definition$' 2>/dev/null | head -n1; }
dialog_open() { [ -n "$(dialog_window)" ]; }
dialog_closed() { [ -z "$(dialog_window)" ]; }
requests() { grep -c '"GET /' "$server_log" || true; }
# skv's windows now include the box: the icon and the menu are the others.
find_icon_beside_box() {
  box="$(read_error_box)"
  has_icon_beside_box() { [ -n "$(skv_windows | grep -vx "$box")" ]; }
  wait_for 30 has_icon_beside_box || fail "no tray icon window of skv appeared"
  icon="$(skv_windows | grep -vx "$box" | head -n1)"
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))
}
menu_window() {
  skv_windows | grep -vx -e "$icon" -e "${box:-none}" -e "$(dialog_window)" | head -n1
}
choose() {  # choose <number of Down presses>
  open_menu
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
  wait_for 10 menu_closed || fail "the menu did not close"
}

printf '"only one line"\r\n' >"$settings"
start_skv "$work/app" "$work/skv.log"
wait_for 30 box_open || fail "no read-error box for a broken settings file"
find_icon_beside_box

# --- while the box waits: the commands do nothing yet ---
choose 2  # Force Update
choose 1  # Change Satellite URLs
sleep 3
(($(requests) == 0)) || fail "Force Update fetched while start-up waited: $(cat "$server_log")"
[ ! -s "$log" ] || fail "an update wrote the message log while start-up waited: $(cat -A "$log")"
dialog_closed || fail "the address dialog opened while start-up waited"
box_open || fail "the read-error box went away"
grep -q '"Force Update" runs once start-up has finished' "$work/skv.log" ||
  fail "stderr does not say that Force Update waits"

# --- the box closes: start-up finishes, then the waiting commands run ---
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
wait_for 10 box_closed || fail "the read-error box did not close"
box=none
fetched() { (($(requests) > 0)); }
wait_for 30 fetched || fail "the Force Update chosen during start-up did not run after it"
grep -q "URLScheme" "$log" 2>/dev/null && fail "an update ran with empty addresses: $(cat -A "$log")"
wait_for 30 dialog_open || fail "the address dialog chosen during start-up did not open after it"
dialog="$(dialog_window)"
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
sleep 0.2
xdotool key Escape
wait_for 10 dialog_closed || fail "the address dialog did not close on Escape"
skv_running || fail "skv ended"
kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"
grep -q "^\"$server_url/" "$settings" ||
  fail "skvurl.dat does not hold the catalogue's pictures after the read error: $(cat -A "$settings")"

# --- "End Skyvane" while the box waits ends skv at once, writing nothing ---
printf '"only one line"\r\n' >"$settings"
start_skv "$work/app" "$work/skv.log"
wait_for 30 box_open || fail "no read-error box at the second start"
find_icon_beside_box
open_menu
xdotool key Up Return
wait_for 20 skv_ended || fail "End Skyvane did not end skv while start-up waited"
expect_exit_zero "after End Skyvane during start-up"
[ "$(cat "$settings")" = $'"only one line"\r' ] || fail "the unfinished start-up rewrote $settings"
echo "PASS: tray commands during the start-up box wait for start-up; End Skyvane ends at once"
