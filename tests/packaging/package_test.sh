#!/usr/bin/env bash
# The Debian package as a user gets it:
#  1. cpack builds it; lintian finds no error (warnings are printed);
#     desktop-file-validate accepts both desktop entries;
#  2. unpacked into a throw-away root, its skv is run end to end as an
#     unprivileged user under Xvfb with a tray host: the icon appears, Force
#     Update sets the wallpaper from a local web server, the message log and
#     the databases land in the user's own folder (~/.local/share/skyvane,
#     mode 0700), placefix corrects the user's copy, and the installed folder
#     is unchanged (checksums before and after);
#  3. `cmake --install --prefix ~/.local` puts the autostart entry into the
#     user's own autostart folder;
#  4. apt-get install ./skyvane_*.deb, then apt-get remove --purge skyvane
#     leaves no file of the package behind.
# Needs root (to create the user and install the package); leaves the machine
# as it found it.
# Usage: package_test.sh <build folder>
set -euo pipefail
# shellcheck source=../e2e/lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/desktop.sh"

build="$(cd "$1" && pwd)"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package test must run as root to create a test user and install the package"
  exit $e2e_skip
fi
require_tools cpack dpkg-deb dpkg-shlibdeps fakeroot lintian desktop-file-validate useradd userdel \
  setpriv apt-get Xvfb trayer xdotool import convert python3 sha256sum
[ -x "$build/app/skv" ] || { echo "SKIP: $build/app/skv has not been built"; exit $e2e_skip; }

# The test user must reach the work folder.
make_work skyvane-package "$(temp_folder_others_can_reach)"
chmod 755 "$work"
user="skvpkg$$"
installed_by_test=0
package_cleanup() {
  if ((installed_by_test)); then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq skyvane >/dev/null 2>&1 || true
  fi
  e2e_cleanup
  if id "$user" >/dev/null 2>&1; then userdel "$user" >/dev/null 2>&1 || true; fi
}
trap package_cleanup EXIT
on_fail() {
  show_file "$work/skv.log"
  show_file "$work/cpack.log"
}

# phase <name>: prints how long the previous phase took.
phase_start=$SECONDS
phase() {
  echo "time: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

# --- 1. the package, lintian, desktop entries ---
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  fail "cpack could not build the package"
phase cpack
deb="$(ls "$work"/pkg/skyvane_*.deb)"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB;" \
  "$(dpkg-deb -f "$deb" Installed-Size) KiB installed"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends does not name the Qt libraries"

lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
sed -n 's/^\([EW]\): /lintian \1: /p' "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
phase lintian

root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./usr/' -e '^\./$' \
  -e '^\./etc/$' -e '^\./etc/xdg/$' -e '^\./etc/xdg/autostart/$' \
  -e '^\./etc/xdg/autostart/skyvane.desktop$' >"$work/outside" || true
[ ! -s "$work/outside" ] || fail "the package holds files outside /usr: $(cat "$work/outside")"
desktop-file-validate "$root/usr/share/applications/skyvane.desktop" ||
  fail "the menu entry does not validate"
desktop-file-validate "$root/etc/xdg/autostart/skyvane.desktop" ||
  fail "the autostart entry does not validate"
desktop-file-validate "$root/usr/share/applications/skyvane-settings.desktop" ||
  fail "the settings menu entry does not validate"
grep -q '^Icon=skyvane$' "$root/usr/share/applications/skyvane-settings.desktop" ||
  fail "the settings menu entry names no icon"
for page in skv placefix skyvane-settings; do
  [ -s "$root/usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
if grep -q 'no-manual-page' "$work/lintian.log"; then fail "lintian misses a manual page"; fi

app="$root/usr/lib/skyvane"
checksums() { (cd "$app" && find . -printf '%p %m %u\n' | sort && find . -type f -exec sha256sum {} + | sort); }
checksums >"$work/installed.before"

# --- 2. the unpacked skv as an unprivileged user ---
useradd --no-create-home --home-dir "$work/home" --shell /usr/sbin/nologin "$user"
mkdir -p "$work/home"
chown "$user:" "$work/home"
chmod 700 "$work/home"
as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups --reset-env -- \
    env HOME="$work/home" USER="$user" LOGNAME="$user" PATH="$root/usr/bin:/usr/bin:/bin" \
    LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$@"
}

mkdir -p "$work/www"
convert -size 160x240 xc:'#ff0000' -size 160x240 xc:'#0000ff' +append "$work/www/sat.png"
start_web_server "$work/www"
start_desktop 640x480

# The user's picture addresses, in their private working folder.
as_user mkdir -p -m 700 "$work/home/.cache" "$work/home/.cache/skyvane" "$work/home/.cache/skyvane/tmp"
printf '"%s","",""\r\n"%s","",""\r\n' "$server_url/sat.png" "$server_url/sat.png" |
  as_user sh -c 'umask 077; cat >"$HOME/.cache/skyvane/tmp/skvurl.dat"'

setpriv --reuid="$user" --regid="$user" --init-groups --reset-env -- \
  env HOME="$work/home" USER="$user" LOGNAME="$user" PATH="$root/usr/bin:/usr/bin:/bin" \
  LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: \
  "$root/usr/bin/skv" >"$work/skv.log" 2>&1 &
skv_pid=$!
pids+=("$skv_pid")
find_icon

mine="$work/home/.local/share/skyvane"
log="$mine/temp/message.dat"
[ "$(stat -c '%U %a' "$mine")" = "$user 700" ] ||
  fail "the user's application folder is not theirs with mode 0700: $(stat -c '%U %a' "$mine")"
cmp -s "$mine/database/places.mdb" "$app/database/places.mdb" ||
  fail "the user's folder did not get the installed places database"
# No runtime folder in this login: the lock is in the user's cache folder.
[ "$(tr -d '\n' <"$work/home/.cache/skyvane/skv.lock")" = "$skv_pid" ] ||
  fail "skv.lock does not name the running skv"

# Force Update (second menu item).
open_menu
xdotool key Down Down Return
pixel() { colours "$1" -crop "1x1+$2+$3" | tr ' ' ,; }
wallpaper_shown() {
  import -window root "$work/root.png" 2>/dev/null &&
    [ "$(pixel "$work/root.png" 100 300)" = 255,0,0 ] &&
    [ "$(pixel "$work/root.png" 540 300)" = 0,0,255 ]
}
wait_for 30 wallpaper_shown || fail "Force Update did not set the served picture as the wallpaper"
logged() { [ "$(sed -n '1s/^[^-]*- //p' "$log" 2>/dev/null | tr -d '\r')" = "File retrieved from host." ]; }
wait_for 10 logged || fail "the message log in $mine/temp holds no success entry"

kill -TERM "$skv_pid"
wait_for 20 skv_ended || fail "skv did not end on SIGTERM"
expect_exit_zero "on SIGTERM"

# placefix corrects the user's own copy, not the installed one.
as_user "$root/usr/bin/placefix" >"$work/placefix.log" 2>&1 ||
  fail "placefix failed: $(cat "$work/placefix.log")"
cmp -s "$mine/database/places.mdb" "$app/database/places.mdb" &&
  fail "placefix did not change the user's places database"

checksums >"$work/installed.after"
diff -u "$work/installed.before" "$work/installed.after" ||
  fail "running skv and placefix changed the installed folder"

phase "skv and placefix as a user"

# --- 3. a per-user prefix ---
mkdir -p "$work/prefix-home"
HOME="$work/prefix-home" XDG_CONFIG_HOME= cmake --install "$build" --prefix "$work/prefix-home/.local" \
  >"$work/install.log" 2>&1 || fail "cmake --install into ~/.local failed: $(cat "$work/install.log")"
[ -f "$work/prefix-home/.config/autostart/skyvane.desktop" ] ||
  fail "a ~/.local install put no autostart entry into ~/.config/autostart"
[ "$(readlink -f "$work/prefix-home/.local/bin/skv")" = "$work/prefix-home/.local/lib/skyvane/skv" ] ||
  fail "~/.local/bin/skv does not lead to ~/.local/lib/skyvane/skv"
[ -f "$work/prefix-home/.local/lib/skyvane/installed-copy" ] || fail "the ~/.local copy is not marked"

phase "cmake --install into ~/.local"

# --- 4. install and purge on this machine ---
if dpkg-query -W -f='${Status}' skyvane 2>/dev/null | grep -q 'installed'; then
  echo "note: skyvane is already installed on this machine; the install and purge check is left out"
else
  installed_by_test=1
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || fail "apt-get install failed: $(cat "$work/apt.log")"
  dpkg -L skyvane >"$work/files"
  [ -x /usr/bin/skv ] && [ -f /usr/lib/skyvane/installed-copy ] || fail "the package did not install skv"
  DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq skyvane >>"$work/apt.log" 2>&1 ||
    fail "apt-get remove --purge failed: $(cat "$work/apt.log")"
  installed_by_test=0
  left=()
  while read -r f; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    # A folder another package also uses stays.
    if [ -d "$f" ] && dpkg-query -S "$f" >/dev/null 2>&1; then continue; fi
    left+=("$f")
  done <"$work/files"
  ((${#left[@]} == 0)) || fail "apt-get remove --purge left: ${left[*]}"
  phase "apt-get install and purge"
fi
echo "PASS: the package installs, runs as a user from its read-only folder and purges cleanly"
