#!/usr/bin/env bash
# Measures on each real desktop, started headless by its end-to-end script:
# skv's start to its icon registered with the panel (StatusNotifierItem), and
# "Force Update" chosen to the served picture drawn by the desktop (read from
# a screenshot, polled every 0.1 s, so the figures include up to about
# 0.2 s of polling and screenshot). Not a test: run by hand, as root for
# sway (its script runs the session as an unprivileged user), on a build
# with the desktops installed (scripts/install-desktops).
# Usage: desktops_bench.sh <staged app folder> [runs per desktop, default 3]
# SKV_BENCH_DESKTOPS="xfce sway" measures only those; "gnome:plain" runs a
# script with an argument (GNOME Shell without a tray host, where the
# picture is timed from skv's start with --update-now and the notification
# from skv's start too).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app="$(cd "$1" && pwd)"
runs="${2:-3}"
out="$(mktemp "${TMPDIR:-/tmp}/skv-desktops-bench-XXXXXX")"
trap 'rm -f "$out"' EXIT

# Each script ends with "PASS: ... icon_registered <s> picture_drawn <s>".
for desktop in ${SKV_BENCH_DESKTOPS:-xfce mate lxqt sway monitors gnome:plain gnome:appindicator}; do
  script="${desktop%%:*}"
  args=()
  [ "$script" = "$desktop" ] || args=("${desktop#*:}")
  for ((i = 0; i < runs; i++)); do
    if ! "$here/../tests/e2e/${script}_e2e.sh" "$app" "${args[@]}" >"$out.run" 2>&1; then
      echo "$desktop: run $((i + 1)) did not pass; its figures are left out" >&2
      continue
    fi
    grep '^PASS:' "$out.run" | awk -v d="$desktop" '
      { for (i = 2; i < NF; i++) if ($i ~ /^(icon_registered|picture_drawn|notified)$/) print d, $i, $(i + 1) }' >>"$out"
  done
done
rm -f "$out.run"

# Median of each measure per desktop, in seconds.
printf '%-18s %-16s %s\n' desktop measure "median s (runs)"
sort -k1,1 -k2,2 -k3,3n "$out" | awk '
  { key = $1 " " $2; v[key, ++n[key]] = $3; if (!(key in seen)) { seen[key] = 1; order[++k] = key } }
  END {
    for (i = 1; i <= k; i++) {
      key = order[i]; c = n[key]
      m = (c % 2) ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2
      split(key, p, " ")
      printf "%-18s %-16s %.2f (%d)\n", p[1], p[2], m, c
    }
  }'
