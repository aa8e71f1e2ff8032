#!/usr/bin/env bash
# placefix on the Jet places fixture: copy beside the file, patch, index
# check, rename included. Each round runs placefix on a fresh copy in a
# private application folder and reports the wall time, the CPU time and the
# peak memory from /usr/bin/time. Not a test: run by hand, best on an idle
# machine with a release build. The goal is under 0.5 s a run.
# Usage: placefix_jet_bench.sh <placefix program> <fixtures folder> [rounds]
#   e.g. build/release/app/placefix ../shared/fixtures
set -euo pipefail

placefix="$(readlink -f "$1")"
places="$(readlink -f "$2")/jet/places.mdb"
rounds="${3:-10}"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
[ -f "$places" ] || { echo "no Jet fixture at $places" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/database"
cp "$placefix" "$work/app/placefix"

echo "round wall_s cpu_s peak_kib"
for ((i = 1; i <= rounds; i++)); do
  rm -f "$work/app/database/"*
  cp "$places" "$work/app/database/places.mdb"
  chmod u+w "$work/app/database/places.mdb"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$work/app/placefix"
  read -r wall user sys peak < "$work/time.txt"
  cpu="$(echo "$user + $sys" | bc)"
  echo "$i $wall $cpu $peak"
  [ -f "$work/app/database/places.mdb.orig" ] || { echo "round $i changed nothing" >&2; exit 1; }
done
