#!/usr/bin/env bash
# GNOME Shell headless (its own Wayland compositor with a virtual monitor,
# Xwayland for X11 clients) on a private session bus, with a second private
# bus standing in for the system bus. Two runs:
#   plain         no AppIndicator extension, so no tray host at all: skv,
#                 started with --update-now, sets the picture through
#                 gsettings and GNOME Shell draws it (read back from a
#                 gnome-screenshot), and GNOME Shell's notification service
#                 receives skv's one notification (watched with dbus-monitor).
#   appindicator  ubuntu-appindicators@ubuntu.com enabled: skv's
#                 StatusNotifierItem registers, "Force Update" chosen over
#                 its dbusmenu reaches the picture server, and no
#                 notification is sent.
# Usage: gnome_e2e.sh <staged app folder> plain|appindicator
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib/desktop.sh
source "$here/lib/desktop.sh"
# shellcheck source=lib/desktops.sh
source "$here/lib/desktops.sh"

mode="${2:-plain}"
extension=ubuntu-appindicators@ubuntu.com
require_packages gnome-shell:gnome-shell gnome-screenshot:gnome-screenshot Xwayland:xwayland \
  gjs:gjs dbus-daemon:dbus dbus-monitor:dbus gdbus:libglib2.0-bin gsettings:libglib2.0-bin \
  convert:imagemagick python3:python3
if [ "$mode" = appindicator ] && [ ! -d "/usr/share/gnome-shell/extensions/$extension" ]; then
  echo "SKIP: the AppIndicator extension is not installed (package gnome-shell-extension-appindicator)"
  exit "$e2e_skip"
fi

make_work "skv-gnome-$mode-e2e"
on_fail() { show_file "$work/skv.log"; tail -n 30 "$work/shell.log" 2>/dev/null || true; }
# GNOME's Xwayland leaves its lock and socket behind when the Shell ends:
# those of its displays whose server is gone are removed after the rest.
x_displays=()
remove_x_leftovers() {
  local n holder
  for n in "${x_displays[@]}"; do
    holder="$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" || continue
    if [ -z "$holder" ] || ! kill -0 "$holder" 2>/dev/null; then
      rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
    fi
  done
}
trap 'e2e_cleanup; remove_x_leftovers' EXIT

copy_app "$1" "$work/app"
ensure_userdb "$work/app"
use_private_home
use_odd_home
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=dconf
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP \
  DESKTOP_SESSION KDE_FULL_SESSION SESSION_MANAGER XDG_SESSION_TYPE SWAYSOCK \
  HYPRLAND_INSTANCE_SIGNATURE TMPDIR http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
start_session_bus
# The Shell's login-manager code needs a system bus: a private one.
exec 3>"$work/system-bus"
dbus-daemon --session --nofork --nopidfile --print-address=3 >"$work/system-bus.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 test -s "$work/system-bus" || fail "the stand-in system bus did not start"
DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$work/system-bus")"
export DBUS_SYSTEM_BUS_ADDRESS
serve_pictures

if [ "$mode" = appindicator ]; then
  gsettings set org.gnome.shell enabled-extensions "['$extension']"
fi
# Every Notify on the session bus, from skv and from the Shell's service.
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$work/monitor.log" 2>&1 &
pids+=($!)

start=$(now)
start_bg shell.log gnome-shell --headless --wayland --virtual-monitor 1024x768 --sm-disable
shell_pid="${pids[-1]}"
x_line() { grep -m1 'Using public X11 display' "$work/shell.log"; }
wait_for 120 x_line || fail "GNOME Shell did not start its X11 display"
# "Using public X11 display :0, (using :1 for managed services)"
mapfile -t x_displays < <(x_line | grep -o '\(display\|using\) :[0-9]*' | sed 's/.*://')
shell_property() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Get org.gnome.Shell "$1" 2>/dev/null
}
wait_for 120 shell_property OverviewActive || fail "GNOME Shell did not come up on the session bus"
timing shell_started "$start"
# It starts in the overview, which hides the desktop's picture.
gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
  -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
export DISPLAY=":${x_displays[0]}" WAYLAND_DISPLAY=wayland-0
XAUTHORITY="$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)" || true
export XAUTHORITY
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "GNOME Shell's Wayland socket is not $WAYLAND_DISPLAY"

# The screen as GNOME Shell composes it.
capture_screen() { gnome-screenshot -f "$work/screen.png" 2>/dev/null; }
# skv's Notify calls to the notification service (the Shell's service
# passes each on to the Shell itself).
notices_to() {
  grep -A4 "destination=$1 .*member=Notify" "$work/monitor.log" | grep -c 'string "Skyvane"' || true
}
skv_notified() { (($(notices_to org.freedesktop.Notifications) >= 1)); }
# The Shell's service calls the Shell by its unique name.
shell_received() {
  local shell
  shell="$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetNameOwner org.gnome.Shell | sed -n "s/^('\([^']*\)',)$/\1/p")"
  [ -n "$shell" ] && (($(notices_to "$shell") >= 1))
}
after_requests() { (($(requests) > n)); }

start=$(now)
n=$(requests)
skv_started=$(date +%s)
env XDG_CURRENT_DESKTOP=GNOME "$work/app/skv" --update-now >>"$work/skv.log" 2>&1 &
skv_pid=$!
pids+=("$skv_pid")

if [ "$mode" = plain ]; then
  check "skv fetches the picture at once" wait_for 30 after_requests
  check "GNOME Shell draws the served picture" \
    wait_for 30 screen_shows 256 400 255,0,0 768 400 0,0,255
  timing picture_drawn "$start"
  check "through gsettings, naming skv's wallpaper file" \
    sh -c "gsettings get org.gnome.desktop.background picture-uri | grep -q wallpaper-"
  check "skv says on stderr that no tray runs" skv_said "skv: no system tray is running yet"
  check "skv's notification goes to the notification service within 20 s" wait_for 20 skv_notified
  timing notified "$start"
  check "and reaches GNOME Shell" wait_for 10 shell_received
  sleep 3
  check "exactly once" test "$(notices_to org.freedesktop.Notifications)" = 1
  check "skv said nothing about a failed notification" \
    sh -c "! grep -qF 'cannot show Skyvane' '$work/skv.log'"
else
  check "skv's StatusNotifierItem registers with the AppIndicator extension" \
    wait_for 30 skv_registered
  timing icon_registered "$start"
  check "its menu is exported over dbusmenu with its four entries" wait_for 10 menu_is_exported
  wait_for 30 after_requests || true
  n=$(requests)
  serve green
  start=$(now)
  check "Force Update chosen over dbusmenu" choose_over_dbusmenu "Force Update"
  check "reaches the picture server" wait_for 30 after_requests
  timing force_update_fetched "$start"
  check "GNOME Shell draws the served picture" wait_for 30 screen_shows 512 400 0,192,0
  timing picture_drawn "$start"
  # The notice would come 10 s after start.
  remaining=$((skv_started + 13 - $(date +%s)))
  ((remaining <= 0)) || sleep "$remaining"
  check "with a tray host no notification is sent" test "$(notices_to org.freedesktop.Notifications)" = 0
fi
check "skv keeps running" skv_running
kill "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
kill "$shell_pid"
wait_for 20 sh -c "! kill -0 $shell_pid 2>/dev/null" || true
echo "PASS: GNOME Shell ($mode) $(paste -sd' ' "$work/timings")"
