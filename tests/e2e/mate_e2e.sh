#!/usr/bin/env bash
# MATE under Xvfb (caja drawing the desktop, mate-panel with its notification
# area) on a private session bus: skv, told the desktop only by
# XDG_CURRENT_DESKTOP, registers its cloud over StatusNotifierItem, exports
# its menu over dbusmenu, and "Force Update" - chosen over dbusmenu, and by a
# right-click on the panel's icon and keys - has caja draw the served picture
# (set through gsettings). A missing gsettings leaves the previous picture and
# is told on stderr. With no session bus the cloud docks into the
# notification area over XEmbed.
# Usage: mate_e2e.sh <staged app folder>
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=lib/desktops.sh
source "$here/lib/desktops.sh"

require_packages Xvfb:xvfb dbus-daemon:dbus gdbus:libglib2.0-bin gsettings:libglib2.0-bin \
  xdotool:xdotool import:imagemagick caja:caja mate-panel:mate-panel
make_work skv-mate-e2e
on_fail() { show_file "$work/skv.log"; show_file "$work/panel.log"; }

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
start_x_session 1024x768
serve_pictures

start_bg desktop.log caja -n --force-desktop
wait_for 30 xdotool search --onlyvisible --name '^Desktop$' || fail "caja did not draw the desktop"
start_bg panel.log mate-panel
wait_for 30 sni_host_ready || fail "mate-panel's notification area did not register as a host"

fake_command gsettings
start=$(now)
start_skv "$work/app" "$work/skv.log" XDG_CURRENT_DESKTOP=MATE PATH="$work/bin:$PATH"
force_update() { choose_over_dbusmenu "Force Update"; }
shown_path() {
  gsettings get org.mate.background picture-filename | grep -qF "$(dirname "$settings")/wallpaper-"
}

check "the cloud registers with the panel over SNI" wait_for 30 skv_registered
timing icon_registered "$start"
check "the menu is exported over dbusmenu with its four entries" menu_is_exported
start=$(now)
check "Force Update chosen over dbusmenu" force_update
# caja draws its icons at the top left: read pixels elsewhere.
check "caja draws the served picture" \
  wait_for 20 screen_shows 400 400 255,0,0 768 400 0,0,255
timing picture_drawn "$start"
check "the wallpaper path with a blank, a quote and é reached gsettings unchanged" shown_path

serve green
check "a right-click on the panel's icon opens the panel's menu" \
  wait_for 10 right_click_icon_in 0 0 1024 22
sleep 0.5
xdotool key Down Down Return
check "Force Update chosen by keys draws the next picture" \
  wait_for 20 screen_shows 400 400 0,192,0 768 400 0,192,0

serve halves
command_mode gsettings fail
force_update
check "a failing gsettings is named with its status on stderr" \
  wait_for 20 skv_said "gsettings ended with status 1"
check "and the previous picture stays" screen_shows 400 400 0,192,0
command_mode gsettings ok

check "End Skyvane chosen over dbusmenu" choose_over_dbusmenu "End Skyvane"
check "ends skv" wait_for 20 skv_ended
expect_exit_zero "after End Skyvane over dbusmenu"

start_skv "$work/app" "$work/skv.log" XDG_CURRENT_DESKTOP=MATE DBUS_SESSION_BUS_ADDRESS=disabled:
check "with no session bus the cloud docks into the notification area over XEmbed" \
  wait_for 30 has_icon
echo "PASS: MATE $(paste -sd' ' "$work/timings")"
