#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, preparing the prefix
# first when needed. Usage:
#   wine-run.sh PREFIX PROGRAM [ARGS...]   run PROGRAM (the CTest emulator)
#   wine-run.sh PREFIX --start             prepare the prefix, start its server
#   wine-run.sh PREFIX --stop              end the prefix's server and programs
# Wine's first start in a prefix launches background programs (services,
# device manager) that inherit the caller's stdout and stderr; CTest would
# wait for those pipes to close and hang. So the prefix is booted with stdio
# detached whenever its server starts, the server is kept running for a
# while, and only then are programs run.
set -euo pipefail
boot() { wine wineboot </dev/null >/dev/null 2>&1; }
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

start() {
  mkdir -p "$(dirname "$prefix")"
  # Parallel tests: one of them prepares the prefix, the others wait for it.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$prefix/system.reg" ]; then
    boot || { echo "wine-run.sh: could not make the Wine prefix $prefix" >&2; exit 1; }
    wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  # The server (and the background programs) stays up 30 s after the last
  # program ends, long enough to serve the next test. When it is new
  # (status 0; 2 when one runs), start those programs now, detached.
  if wineserver -p30 </dev/null >/dev/null 2>&1; then
    boot || { echo "wine-run.sh: could not start Wine in the prefix $prefix" >&2; exit 1; }
  fi
  flock -u 9
}

case "${1:-}" in
  --start) start ;;
  --stop)
    if [ -e "$prefix/system.reg" ]; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    ;;
  *)
    start
    exec wine "$@"
    ;;
esac
