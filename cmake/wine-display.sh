#!/usr/bin/env bash
# Runs Windows programs that open windows (tray icon, menus, message boxes)
# under Wine on a private Xvfb display, in a Wine prefix of their own. Usage:
#   wine-display.sh STATE SHARED --start            start Xvfb, remember its display
#   wine-display.sh STATE SHARED --stop             end the prefix's server and Xvfb
#   wine-display.sh STATE SHARED PROGRAM [ARGS...]  run PROGRAM on that display
# Before --start (CTest lists a program's tests before any fixture runs) a
# program runs without a display, in the shared prefix SHARED.
set -euo pipefail
state=$1
shared=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
  --start)
    mkdir -p "$state"
    exec 3>"$state/display.tmp"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do
      [ -s "$state/display.tmp" ] && break
      sleep 0.1
    done
    [ -s "$state/display.tmp" ] || { echo "wine-display.sh: Xvfb did not start" >&2; exit 1; }
    echo ":$(head -n1 "$state/display.tmp")" >"$state/display"
    DISPLAY=$(cat "$state/display") "$here/wine-run.sh" "$state/prefix" --start
    ;;
  --stop)
    "$here/wine-run.sh" "$state/prefix" --stop || true
    if [ -s "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/display" "$state/xvfb.pid" "$state/display.tmp"
    ;;
  *)
    if [ -s "$state/display" ]; then
      DISPLAY=$(cat "$state/display") exec "$here/wine-run.sh" "$state/prefix" "$@"
    fi
    unset DISPLAY
    exec "$here/wine-run.sh" "$shared" "$@"
    ;;
esac
