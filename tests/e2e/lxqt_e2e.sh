#!/usr/bin/env bash
# LXQt under Xvfb (pcmanfm-qt drawing the desktop, lxqt-panel with its
# statusnotifier and tray plugins) on a private session bus: skv, told the
# desktop only by XDG_CURRENT_DESKTOP, registers its cloud over
# StatusNotifierItem, exports its menu over dbusmenu, and "Force Update" -
# chosen over dbusmenu, and by a right-click on the panel's icon and keys -
# has pcmanfm-qt draw the served picture. A failing pcmanfm-qt leaves the
# previous picture and is told on stderr. With no session bus the cloud docks
# into the panel's tray over XEmbed.
# Usage: lxqt_e2e.sh <staged app folder>
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=lib/desktops.sh
source "$here/lib/desktops.sh"

require_packages Xvfb:xvfb dbus-daemon:dbus gdbus:libglib2.0-bin xdotool:xdotool \
  import:imagemagick pcmanfm-qt:pcmanfm-qt lxqt-panel:lxqt-panel
make_work skv-lxqt-e2e
on_fail() { show_file "$work/skv.log"; show_file "$work/panel.log"; }

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
start_x_session 1024x768
serve_pictures

mkdir -p "$XDG_CONFIG_HOME/lxqt"
cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'CONF'
[General]
panels=panel1

[panel1]
plugins=statusnotifier,tray
position=Top
panelSize=32

[statusnotifier]
type=statusnotifier

[tray]
type=tray
CONF

desktop_window() { xdotool search --onlyvisible --class pcmanfm-qt | while read -r w; do
  xdotool getwindowgeometry "$w"; done | grep -q 'Geometry: 1024x768'; }
start_bg desktop.log pcmanfm-qt --desktop
wait_for 30 desktop_window || fail "pcmanfm-qt did not draw the desktop"
# Started before the desktop window exists the panel stays hidden.
start_bg panel.log lxqt-panel
wait_for 30 sni_host_ready || fail "lxqt-panel did not register as a host"

fake_command pcmanfm-qt
start=$(now)
start_skv "$work/app" "$work/skv.log" XDG_CURRENT_DESKTOP=LXQt PATH="$work/bin:$PATH"
force_update() { choose_over_dbusmenu "Force Update"; }

check "the cloud registers with the panel over SNI" wait_for 30 skv_registered
timing icon_registered "$start"
check "the menu is exported over dbusmenu with its four entries" menu_is_exported
start=$(now)
check "Force Update chosen over dbusmenu" force_update
check "pcmanfm-qt draws the served picture" \
  wait_for 20 screen_shows 256 400 255,0,0 768 400 0,0,255
timing picture_drawn "$start"

serve green
check "a right-click on the panel's icon opens the panel's menu" \
  wait_for 10 right_click_icon_in 0 0 1024 30
sleep 0.5
xdotool key Down Down Return
check "Force Update chosen by keys draws the next picture" \
  wait_for 20 screen_shows 256 400 0,192,0 768 400 0,192,0

serve halves
command_mode pcmanfm-qt fail
force_update
check "a failing pcmanfm-qt is named with its status on stderr" \
  wait_for 20 skv_said "pcmanfm-qt ended with status 1"
check "and the previous picture stays" screen_shows 256 400 0,192,0
command_mode pcmanfm-qt ok

check "End Skyvane chosen over dbusmenu" choose_over_dbusmenu "End Skyvane"
check "ends skv" wait_for 20 skv_ended
expect_exit_zero "after End Skyvane over dbusmenu"

start_skv "$work/app" "$work/skv.log" XDG_CURRENT_DESKTOP=LXQt DBUS_SESSION_BUS_ADDRESS=disabled:
check "with no session bus the cloud docks into the panel's tray over XEmbed" \
  wait_for 30 has_icon
echo "PASS: LXQt $(paste -sd' ' "$work/timings")"
