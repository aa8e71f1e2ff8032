#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, preparing the prefix
# first when needed. Usage:
#   wine-run.sh PREFIX PROGRAM [ARGS...]   run PROGRAM (the CTest emulator)
#   wine-run.sh PREFIX --start             prepare the prefix, keep its server up
#   wine-run.sh PREFIX --stop              end the prefix's server and programs
# Wine's first start in a prefix launches background programs (services,
# device manager) that inherit the caller's stdout and stderr; CTest would
# wait for those pipes to close and hang. So the prefix is booted once with
# stdio detached and its server kept running, and only then are programs run.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

start() {
  mkdir -p "$(dirname "$prefix")"
  # Parallel tests: one of them boots the prefix, the others wait for it.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$prefix/system.reg" ]; then
    wine wineboot </dev/null >/dev/null 2>&1 || {
      echo "wine-run.sh: could not prepare the Wine prefix $prefix" >&2
      exit 1
    }
  fi
  # A persistent server keeps the background programs started above alive,
  # so that no test starts them again with its own pipes.
  wineserver -p </dev/null >/dev/null 2>&1 || true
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
