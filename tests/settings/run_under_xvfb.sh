#!/usr/bin/env bash
# run_under_xvfb.sh <program> [args...]: runs a Qt widget test on a private
# Xvfb display, which it stops afterwards.
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/install-deps installs the xvfb package)"
  exit 77
fi
dir="$(mktemp -d)"
exec 3>"$dir/display"
Xvfb -noreset -nolisten tcp -displayfd 3 -screen 0 1024x768x24 >"$dir/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_CURRENT_DESKTOP http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
"$@"
