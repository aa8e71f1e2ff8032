#!/usr/bin/env bash
# End to end under Xvfb: the real skv against a server whose answers never
# end or announce 500 MB, with the download limit set to 64 MiB in the
# limits file. Each "Force Update" ends with the too-large entry in
# the message log, leaves no partial temp.gif, keeps skv running, and its peak
# memory (VmHWM of /proc/<pid>/status) grows by far less than the download
# limit: the body goes to the disk in small pieces, never into memory.
# Usage: hostile_e2e.sh <staged app folder>
set -euo pipefail

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"

staged="$1"
server_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../servers" && pwd)/http_test_server.py"
limit_mib=64
allowed_growth_kb=$((32 * 1024))

require_tools Xvfb trayer xdotool python3
make_work skv-hostile-e2e
on_fail() {
  show_file "$work/skv.log"
  show_file "${log:-}" -A
}

copy_app "$staged" "$work/app"
ensure_userdb "$work/app"
log="$work/app/temp/message.dat"

python3 -u "$server_script" >"$work/hostile.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '^PORT ' "$work/hostile.log" || fail "the hostile test server did not start"
base="http://127.0.0.1:$(sed -n 's/^PORT //p' "$work/hostile.log" | head -n1)"

start_desktop 640x480
use_private_home
private="$work/cache/skyvane/tmp"
mkdir -p "$private"
chmod 700 "$work/cache/skyvane" "$private"
mkdir -p "$XDG_CONFIG_HOME/skyvane"
chmod 700 "$XDG_CONFIG_HOME/skyvane"
printf 'max_download_mib = %s\n' "$limit_mib" >"$XDG_CONFIG_HOME/skyvane/limits.conf"

vmhwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$skv_pid/status"; }
too_large_logged() {
  [ -f "$log" ] &&
    sed -n '1p' "$log" | grep -q -- '- Getconfig: HTTP error: The file is larger than the download limit' &&
    [ "$(sed -n '2p' "$log" | tr -d '\r')" = 1 ]
}

# check_download <path>: one skv run that fetches the path once.
check_download() {
  local path="$1" before after
  rm -f "$log"
  printf '"%s","",""\r\n"%s","",""\r\n' "$base$path" "$base$path" >"$settings"
  chmod 600 "$settings"
  start_skv "$work/app" "$work/skv.log"
  find_icon
  before="$(vmhwm_kb)"
  open_menu
  xdotool key Down Down Return  # "Force Update"
  wait_for 60 too_large_logged || fail "$path: no too-large entry in message.dat"
  after="$(vmhwm_kb)"
  echo "$path: VmHWM ${before} kB before the update, ${after} kB after"
  ((after - before < allowed_growth_kb)) ||
    fail "$path: peak memory grew by $((after - before)) kB (limit ${allowed_growth_kb} kB)"
  [ ! -e "$private/temp.gif" ] || fail "$path: the partial temp.gif was left behind"
  skv_running || fail "$path: skv is no longer running"
  kill -TERM "$skv_pid"
  expect_exit_zero "on SIGTERM after $path"
}

check_download /endless
check_download /big/524288000
# 80 MiB passes the default limit (100 MiB): refused only when the file's
# value reached the download.
check_download /big/$((80 * 1024 * 1024))
echo "PASS: endless, 500 MB and 80 MiB bodies refused with bounded memory and no partial file"
